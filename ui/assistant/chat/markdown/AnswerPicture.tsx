// A picture rebuilt from its address alone: no attribute written by the model reaches the page
// besides the checked address and the description, which is text.
import { useAnswerActions } from './answer_actions';
import { pictureUrl } from './safe_urls';

export function AnswerPicture({ src, alt, fallback }: { src: string; alt: string; fallback: string }) {
  const { showPictures } = useAnswerActions();
  const url = showPictures ? pictureUrl(src) : null;
  if (!url) return <>{fallback}</>;
  return <img src={url} alt={alt} />;
}

// Thumbnails of the images attached for the next request, each removable.
import { chatTexts } from './chat_texts';

export function ImageThumbs({ images, onRemove }: { images: readonly string[]; onRemove(index: number): void }) {
  if (!images.length) return null;
  return (
    <div className="kc-chips">
      {images.map((url, index) => (
        <span key={index} className="kc-thumb">
          <img src={url} alt="" width={40} height={40} />
          <button type="button" className="kc-chip-x" aria-label={chatTexts.removeImage} onClick={() => onRemove(index)}>
            ✕
          </button>
        </span>
      ))}
    </div>
  );
}

import { useI18n } from '../../shell/i18n/I18nProvider';
import type { ProjectSession } from './session_api';
import { TEXTS } from './texts';
import { useSessionState } from './useSessionState';
import './session.css';

/** Floats over the editor while the shown file has a proposed change. */
export function ReviewBar({ session }: { session: ProjectSession }) {
  const s = useSessionState(session);
  const tx = TEXTS[useI18n().language];
  if (!s.review || s.review.path !== s.activeFile) return null;
  return (
    <div className="kelt-review-bar" data-testid="review-bar">
      <span className="kelt-review-bar__title">{tx.reviewTitle}</span>
      <button type="button" className="kelt-review-bar__accept" onClick={() => void session.acceptReview()}>
        {tx.accept}
      </button>
      <button type="button" className="kelt-review-bar__reject" onClick={() => session.rejectReview()}>
        {tx.reject}
      </button>
    </div>
  );
}

import type { FileNotice } from './session_api';
import './session.css';

/** Stands where the editor would be when the active file cannot be edited. */
export function FileNoticeView({ notice }: { notice: FileNotice }) {
  return (
    <div className="kelt-file-notice" data-testid="file-notice" data-kind={notice.kind}>
      <p>{notice.message}</p>
    </div>
  );
}

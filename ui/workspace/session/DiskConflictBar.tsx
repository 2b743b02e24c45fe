import { useI18n } from '../../shell/i18n/I18nProvider';
import type { ProjectSession } from './session_api';
import { TEXTS, baseName } from './texts';
import { useSessionState } from './useSessionState';
import './session.css';

export function DiskConflictBar({ session }: { session: ProjectSession }) {
  const conflict = useSessionState(session).diskConflict;
  const tx = TEXTS[useI18n().language];
  if (!conflict) return null;
  return (
    <div className="kelt-disk-conflict" role="alert">
      <span>{tx.diskChanged(baseName(conflict.path))}</span>
      <button type="button" onClick={() => void session.resolveDiskConflict('reload')}>
        {tx.reloadFromDisk}
      </button>
      <button type="button" onClick={() => void session.resolveDiskConflict('keep')}>
        {tx.keepMine}
      </button>
    </div>
  );
}

import { FileCode } from 'lucide-react';
import { useI18n } from '../../shell/i18n/I18nProvider';
import { fileIconColor } from './file_icons';
import type { ProjectSession } from './session_api';
import { TEXTS } from './texts';
import { useSessionState } from './useSessionState';
import './session.css';

export function TabsBar({ session }: { session: ProjectSession }) {
  const s = useSessionState(session);
  const tx = TEXTS[useI18n().language];
  return (
    <div role="tablist" className="kelt-tabs">
      {s.tabs.map((tab) => {
        const active = tab.path === s.activeFile;
        return (
          <div
            key={tab.path}
            role="tab"
            tabIndex={0}
            aria-selected={active}
            data-path={tab.path}
            title={tab.path}
            className={`kelt-tab${active ? ' kelt-tab--active' : ''}`}
            onClick={() => void session.openFile(tab.path)}
            onKeyDown={(e) => {
              if (e.target === e.currentTarget && e.key === 'Enter') void session.openFile(tab.path);
            }}
          >
            <FileCode size={13} color={fileIconColor(tab.name)} aria-hidden="true" />
            {s.dirty.has(tab.path) && <span className="kelt-tab__dirty">● </span>}
            <span className="kelt-tab__name">{tab.name}</span>
            <button
              type="button"
              className="kelt-tab__close"
              title={tx.closeTab}
              aria-label={`${tx.closeTab} ${tab.name}`}
              onClick={(e) => {
                e.stopPropagation();
                void session.closeTab(tab.path);
              }}
            >
              ×
            </button>
          </div>
        );
      })}
    </div>
  );
}

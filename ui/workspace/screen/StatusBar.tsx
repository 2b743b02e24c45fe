// Branch, provider and index state on the left; vim, cursor and language on the right.
import { LanguagePicker } from '../editor/LanguagePicker';
import type { ProjectSession } from '../session/session_api';
import { useScreen, type ScreenStore } from './screen_store';
import { useTexts } from './texts';
import { useProvider } from './useProvider';

interface StatusBarProps {
  store: ScreenStore;
  session: ProjectSession;
  cursor: { line: number; col: number; lang: string };
}

export function StatusBar({ store, session, cursor }: StatusBarProps) {
  const text = useTexts();
  const provider = useProvider();
  const vim = useScreen(store, (s) => s.vim);
  const rag = useScreen(store, (s) => s.ragStatus);
  const pickerOpen = useScreen(store, (s) => s.languagePickerOpen);

  return (
    <footer className="kw-status" data-testid="status-bar">
      <div className="kw-status-side">
        <span>⬡ main</span>
        <span>{'IA: ' + provider.activeRecord.name}</span>
        {rag !== '' && <span className="kw-accent">{'⚡ RAG: ' + rag}</span>}
      </div>
      <div className="kw-status-side">
        <button
          type="button"
          className={`kw-status-btn${vim ? ' kw-status-on' : ''}`}
          title={text.vimTitle}
          aria-pressed={vim}
          onClick={() => store.set({ vim: !vim })}
        >
          VIM
        </button>
        <span data-testid="status-cursor">{`Ln ${cursor.line}, Col ${cursor.col}`}</span>
        <span className="kw-status-lang-wrap">
          <button
            type="button"
            className="kw-status-btn kw-status-lang"
            data-testid="status-lang"
            title={text.langTitle}
            aria-expanded={pickerOpen}
            onClick={() => store.set({ languagePickerOpen: !pickerOpen })}
          >
            {cursor.lang + ' ▲'}
          </button>
          {pickerOpen && (
            <span className="kw-langpick-anchor">
              <LanguagePicker
                current={cursor.lang}
                onPick={(language, label) => session.setLanguage(language, label)}
                onClose={() => store.set({ languagePickerOpen: false })}
              />
            </span>
          )}
        </span>
      </div>
    </footer>
  );
}

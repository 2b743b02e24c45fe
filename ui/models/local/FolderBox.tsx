import type { Manager, ManagerState } from './manager';
import { useLocalTexts } from './texts';

export function FolderBox({ manager, state }: { manager: Manager; state: ManagerState }) {
  const { ollamaFolder, customFolder } = state;
  const tx = useLocalTexts();
  return (
    <section className="lm-box" aria-label={tx.folderTitle}>
      <div className="lm-row">
        <span>📁</span> <strong>{tx.folderTitle}</strong> <span className="lm-dim lm-small">{tx.folderKept}</span>
      </div>
      {ollamaFolder && (
        <div className="lm-row">
          <span>🦙 Ollama:</span> <code>{ollamaFolder}</code>
          <button type="button" className="lm-icon" title={tx.openOllamaFolder} onClick={() => void manager.openFolder(ollamaFolder)}>
            📂
          </button>
        </div>
      )}
      <div className="lm-row">
        <span>{tx.myModels}</span>
        {customFolder ? (
          <>
            <code data-testid="custom-folder">{customFolder}</code>
            <button type="button" className="lm-icon" title={tx.openCustomFolder} onClick={() => void manager.openFolder(customFolder)}>
              📂
            </button>
            <button type="button" className="lm-icon" title={tx.clearFolder} onClick={() => manager.clearFolder()}>
              ✕
            </button>
          </>
        ) : (
          <span className="lm-dim">{tx.noCustomFolder}</span>
        )}
      </div>
      <button type="button" className="lm-btn" title={tx.chooseFolderHint} onClick={() => void manager.chooseFolder()}>
        {tx.chooseFolder}
      </button>
      {customFolder && <p className="lm-note">{tx.folderScanned}</p>}
    </section>
  );
}

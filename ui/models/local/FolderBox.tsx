import type { Manager, ManagerState } from './manager';

export function FolderBox({ manager, state }: { manager: Manager; state: ManagerState }) {
  const { ollamaFolder, customFolder } = state;
  return (
    <section className="lm-box" aria-label="Carpeta de Modelos">
      <div className="lm-row">
        <span>📁</span> <strong>Carpeta de Modelos</strong> <span className="lm-dim lm-small">Se persiste entre sesiones</span>
      </div>
      {ollamaFolder && (
        <div className="lm-row">
          <span>🦙 Ollama:</span> <code>{ollamaFolder}</code>
          <button type="button" className="lm-icon" title="Abrir carpeta de Ollama en Finder/Explorer" onClick={() => void manager.openFolder(ollamaFolder)}>
            📂
          </button>
        </div>
      )}
      <div className="lm-row">
        <span>📦 Mis modelos:</span>
        {customFolder ? (
          <>
            <code data-testid="custom-folder">{customFolder}</code>
            <button type="button" className="lm-icon" title="Abrir carpeta personalizada en Finder/Explorer" onClick={() => void manager.openFolder(customFolder)}>
              📂
            </button>
            <button type="button" className="lm-icon" title="Limpiar ruta personalizada" onClick={() => manager.clearFolder()}>
              ✕
            </button>
          </>
        ) : (
          <span className="lm-dim">Sin carpeta personalizada</span>
        )}
      </div>
      <button type="button" className="lm-btn" title="Seleccionar carpeta donde tienes tus modelos GGUF u otros" onClick={() => void manager.chooseFolder()}>
        📂 Seleccionar carpeta
      </button>
      {customFolder && <p className="lm-note">✓ El escáner incluye esta carpeta al buscar modelos .gguf</p>}
    </section>
  );
}

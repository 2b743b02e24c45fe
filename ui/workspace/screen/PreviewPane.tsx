import { RotateCcw } from 'lucide-react';
import { useI18n } from '../../shell/i18n/I18nProvider';
import './preview.css';

const TEXT = {
  'es-LA': { viewer: '🌐 Visor', generated: 'Código HTML Generado', restore: 'Restaurar Servidor (' },
  'en-US': { viewer: '🌐 Viewer', generated: 'Generated HTML Code', restore: 'Restore Server (' },
} as const;

export interface PreviewPaneProps {
  address: string;
  html: string | null;
  onRestore(): void;
}

export function withoutScheme(address: string): string {
  return address.replace(/^[a-z][a-z0-9+.-]*:\/\//i, '');
}

export function PreviewPane({ address, html, onRestore }: PreviewPaneProps) {
  const { language } = useI18n();
  const text = TEXT[language];
  const generated = html !== null;
  return (
    <section className="kelt-preview">
      <header className="kelt-preview-header">
        {generated ? (
          <>
            <span className="kelt-preview-title">{text.generated}</span>
            <button type="button" className="kelt-preview-restore" onClick={onRestore}>
              <RotateCcw size={12} aria-hidden="true" />
              {text.restore + withoutScheme(address) + ')'}
            </button>
          </>
        ) : (
          <>
            <span className="kelt-preview-title">{text.viewer}</span>
            <span className="kelt-preview-address">{address}</span>
          </>
        )}
      </header>
      {generated ? (
        // Scripts run, but without allow-same-origin the page gets an opaque origin: no access to
        // this interface, its storage or the host bridge.
        <iframe
          key="generated"
          data-testid="preview-frame"
          className="kelt-preview-frame"
          title={text.generated}
          sandbox="allow-scripts"
          srcDoc={html}
        />
      ) : (
        <iframe
          key="address"
          data-testid="preview-frame"
          className="kelt-preview-frame"
          title={text.viewer}
          src={address}
          sandbox="allow-scripts allow-forms allow-same-origin"
          referrerPolicy="no-referrer"
        />
      )}
    </section>
  );
}

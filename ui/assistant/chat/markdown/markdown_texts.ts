// The answer's own words, in the interface's language.
import type { Language } from '../../../shell/i18n/translations';

const esLA = {
  copy: 'Copiar',
  copied: 'Copiado',
  copyFailed: 'No se pudo copiar',
  insert: 'Insertar en el cursor',
  code: 'Código',
};

export const MARKDOWN_TEXTS: Record<Language, typeof esLA> = {
  'es-LA': esLA,
  'en-US': {
    copy: 'Copy',
    copied: 'Copied',
    copyFailed: 'Could not copy',
    insert: 'Insert at cursor',
    code: 'Code',
  },
};

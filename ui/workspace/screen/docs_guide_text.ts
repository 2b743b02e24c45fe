// The built-in user guide's text. `code` spans are written between backticks.
import type { Language } from '../../shell/i18n/translations';

export type GuideBlock =
  | { kind: 'p'; text: string }
  | { kind: 'list'; items: string[] }
  | { kind: 'keys'; head: [string, string]; rows: [string, string][] };

export interface GuideSection {
  id: string;
  title: string;
  blocks: GuideBlock[];
}

export interface Guide {
  title: string;
  intro: string;
  sections: GuideSection[];
}

const ES: Guide = {
  title: 'Guía de KELT DUZE',
  intro: 'Todo lo necesario para empezar: cómo abrir y editar tu código, los atajos, los modos y dónde se guarda cada cosa.',
  sections: [
    {
      id: 'first-steps',
      title: 'Primeros pasos',
      blocks: [
        {
          kind: 'list',
          items: [
            'Inicia sesión con tu cuenta. Si aún no tienes una, créala desde la pantalla de registro.',
            'KELT abre por defecto la carpeta de proyectos `~/QuillfenCode`. Para trabajar en otra, pulsa 📂 y elige la carpeta.',
            'Abre un archivo desde el explorador, edítalo y guárdalo con `Ctrl+S` (`Cmd+S` en macOS).',
            'Cuando el asistente propone un cambio, lo verás marcado en el editor. Acéptalo con ✅ Aceptar o descártalo con ❌ Rechazar; también puedes usar `Enter` o `Escape` si el foco no está dentro del editor (haz clic fuera de él primero).',
          ],
        },
      ],
    },
    {
      id: 'shortcuts',
      title: 'Atajos de teclado',
      blocks: [
        { kind: 'p', text: 'En macOS usa `Cmd`; en Windows y Linux, `Ctrl`.' },
        {
          kind: 'keys',
          head: ['Atajo', 'Qué hace'],
          rows: [
            ['Ctrl/Cmd+P', 'Abre o cierra la paleta de comandos: busca archivos y ejecuta acciones.'],
            ['Ctrl/Cmd+K', 'Edita la selección con el asistente. Sin archivo abierto, abre la paleta.'],
            ['Ctrl/Cmd+1…9', 'Salta a la pestaña 1 a 9, si existe.'],
            ['Ctrl/Cmd+Shift+A', 'Adjunta la selección del editor al chat.'],
            ['Ctrl/Cmd+S', 'Guarda el archivo abierto.'],
            ['Enter / Escape', 'Acepta / rechaza el cambio propuesto pendiente (con el foco fuera del editor).'],
          ],
        },
      ],
    },
    {
      id: 'modes',
      title: 'Modos',
      blocks: [
        {
          kind: 'list',
          items: [
            'Chat IA (Modo IA), el que se abre al entrar: la conversación con el asistente, usando el modelo local (Ollama) o el proveedor cloud que hayas configurado.',
            'Workspace (Modo Código): el explorador de archivos, el editor con pestañas, la terminal, el panel de Git y el visor para tu servidor de desarrollo o el HTML que genere el asistente.',
            'Documentación: esta guía.',
          ],
        },
        {
          kind: 'p',
          text: 'Cambia de modo con el selector de modos o desde la paleta de comandos (`Ctrl/Cmd+P`).',
        },
      ],
    },
    {
      id: 'data',
      title: 'Dónde viven tus claves y datos',
      blocks: [
        {
          kind: 'list',
          items: [
            'Claves API: en el llavero del sistema (Secret Service). Nunca se escriben en archivos.',
            'Configuración de IA (proveedor, dirección y modelo): `~/.quillfencode/ai_config.json`.',
            'Índice semántico de cada proyecto: `<proyecto>/.kelt/`.',
            'Tema y disposición de los paneles: el almacenamiento local de la interfaz.',
            'Cuentas y chats: el servicio acompañante, por defecto en `http://127.0.0.1:3001`. Para usar otro, inicia KELT con `kelt-code --companion-url <dirección>`.',
          ],
        },
      ],
    },
  ],
};

const EN: Guide = {
  title: 'KELT DUZE Guide',
  intro: 'Everything you need to get started: how to open and edit your code, the shortcuts, the modes and where each thing is kept.',
  sections: [
    {
      id: 'first-steps',
      title: 'First steps',
      blocks: [
        {
          kind: 'list',
          items: [
            "Sign in with your account. If you don't have one yet, create it from the sign-up screen.",
            'By default KELT opens the project folder `~/QuillfenCode`. To work somewhere else, press 📂 and choose the folder.',
            'Open a file from the explorer, edit it and save it with `Ctrl+S` (`Cmd+S` on macOS).',
            "When the assistant proposes a change, you'll see it marked in the editor. Take it with ✅ Aceptar or discard it with ❌ Rechazar; you can also use `Enter` or `Escape` when the focus is not inside the editor (click outside it first).",
          ],
        },
      ],
    },
    {
      id: 'shortcuts',
      title: 'Keyboard shortcuts',
      blocks: [
        { kind: 'p', text: 'Use `Cmd` on macOS and `Ctrl` on Windows and Linux.' },
        {
          kind: 'keys',
          head: ['Shortcut', 'What it does'],
          rows: [
            ['Ctrl/Cmd+P', 'Opens or closes the command palette: find files and run actions.'],
            ['Ctrl/Cmd+K', 'Edits the selection with the assistant. With no file open, opens the palette.'],
            ['Ctrl/Cmd+1…9', 'Jumps to tab 1 to 9, if it exists.'],
            ['Ctrl/Cmd+Shift+A', "Attaches the editor's selection to the chat."],
            ['Ctrl/Cmd+S', 'Saves the open file.'],
            ['Enter / Escape', 'Accepts / rejects the pending proposed change (with the focus outside the editor).'],
          ],
        },
      ],
    },
    {
      id: 'modes',
      title: 'Modes',
      blocks: [
        {
          kind: 'list',
          items: [
            "AI Chat (AI Mode), the one that opens when you come in: the conversation with the assistant, using the local model (Ollama) or the cloud provider you've set up.",
            'Workspace (Code Mode): the file explorer, the tabbed editor, the terminal, the Git panel and the viewer for your dev server or the HTML the assistant generates.',
            'Documentation: this guide.',
          ],
        },
        {
          kind: 'p',
          text: 'Switch modes with the mode switcher or from the command palette (`Ctrl/Cmd+P`).',
        },
      ],
    },
    {
      id: 'data',
      title: 'Where your keys and data live',
      blocks: [
        {
          kind: 'list',
          items: [
            'API keys: in the system keyring (Secret Service). They are never written to files.',
            'AI configuration (provider, address and model): `~/.quillfencode/ai_config.json`.',
            "Each project's semantic index: `<project>/.kelt/`.",
            "Theme and panel layout: the interface's local storage.",
            'Accounts and chats: the companion service, by default at `http://127.0.0.1:3001`. To use another one, start KELT with `kelt-code --companion-url <address>`.',
          ],
        },
      ],
    },
  ],
};

export const GUIDES: Record<Language, Guide> = { 'es-LA': ES, 'en-US': EN };

/** Splits text into plain and `code` parts, in order. */
export function codeSpans(text: string): { code: boolean; text: string }[] {
  return text
    .split('`')
    .map((part, i) => ({ code: i % 2 === 1, text: part }))
    .filter((part) => part.text !== '');
}

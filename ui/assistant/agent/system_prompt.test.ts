import { describe, expect, it } from 'vitest';
import { buildSystemPrompt, type SystemPromptInput } from './system_prompt';

const input: SystemPromptInput = {
  intent: 'debug',
  loopContext: 'Intento 1: rechazado por el usuario',
  semanticContext: '\n\nFragmentos relevantes:\nfragmento',
  memory: 'Prefiere TypeScript estricto.',
  project: {
    path: '/home/ana/shop',
    index: { total_files: 42, languages: ['ts: 40 archivos', 'tsx: 2 archivos'], symbols: Array.from({ length: 22 }, (_, i) => `s${i}`) },
    topLevelNames: ['Cargo.toml', 'src'],
  },
};

/** The prompt cut at each "## " heading; the first piece is the opening. */
function sections(prompt: string): string[] {
  return prompt.split(/\n(?=## )/);
}

describe('buildSystemPrompt', () => {
  it("puts the project's rules right after the project block, before the fragments", () => {
    const rules = '## REGLAS DEL PROYECTO (AGENTS.md)\nSigue estas reglas del proyecto en todo lo que hagas:\nUsa pnpm.';
    const prompt = buildSystemPrompt({ ...input, projectRules: rules });
    const at = prompt.indexOf(rules);
    expect(prompt.lastIndexOf('Símbolos clave:', at)).toBeGreaterThan(-1);
    expect(prompt.slice(at + rules.length).startsWith('\n\nFragmentos relevantes:')).toBe(true);
    expect(buildSystemPrompt(input)).not.toContain('REGLAS DEL PROYECTO');
  });

  it('puts every section in its place, word for word where the product fixes the words', () => {
    const [opening, protocol, loop, stack, mode, projectBlock, memory, ...rest] = sections(buildSystemPrompt(input));
    expect(rest).toEqual([]);
    expect(opening).toBe(
      'Eres KELT AI — un asistente de IA de élite. Tienes capacidades autónomas avanzadas. Adaptas tu tono y nivel de detalle al dominio de la consulta del usuario.\n',
    );
    expect(protocol).toBe(
      '## PROTOCOLO DE HERRAMIENTAS\n' +
        '- Tienes acceso total a las herramientas del sistema de archivos. Úsalas proactivamente para investigar y ejecutar cambios.\n' +
        "- Para modificar archivos, prefiere 'replace_in_file' para ediciones quirúrgicas o 'write_file' para archivos nuevos.\n" +
        '- No pidas permiso para explorar o leer archivos.\n',
    );
    expect(loop).toBe(
      '## LOOP ENGINEERING (MEMORIA Y CORRECCIÓN)\n' +
        'El usuario o el sistema ha rechazado intentos anteriores. Revisa por qué fallaron y PROPÓN UN ENFOQUE DIFERENTE:\n' +
        '<telemetry>\nIntento 1: rechazado por el usuario\n</telemetry>\n',
    );
    expect(stack).toMatch(/^## REGLAS DE RUST\nPrioriza el Ownership y Borrowing seguro\.[^\n]*\n$/);
    // The mode paragraph has no blank line after it: the project block's own blank line follows.
    expect(mode).toMatch(/^## MODO DEBUG \/ DEPURACIÓN\nObjetivo: aislar y resolver fallos\.[^\n]*\n$/);
    expect(projectBlock).toBe(
      '## CONTEXTO DEL PROYECTO ACTIVO\n' +
        'Ruta: /home/ana/shop\n' +
        'Archivos: 42 | Lenguajes: ts: 40 archivos, tsx: 2 archivos\n' +
        `Símbolos clave: ${Array.from({ length: 20 }, (_, i) => `s${i}`).join(', ')}...\n` +
        '\nFragmentos relevantes:\nfragmento\n',
    );
    expect(memory).toBe(
      '## MEMORIA A LARGO PLAZO DEL USUARIO\nTen en cuenta las siguientes preferencias e historial:\nPrefiere TypeScript estricto.\n\n<SISTEMA_LISTO>',
    );
  });

  it('leaves out the optional sections and fills the project block with its defaults', () => {
    const prompt = buildSystemPrompt({
      intent: 'chat',
      loopContext: '  \n',
      semanticContext: '',
      memory: '',
      project: { path: '/p', index: null, topLevelNames: ['package.json', 'angular.json'] },
    });
    const headings = sections(prompt).map((s) => s.split('\n')[0]);
    expect(headings.slice(1)).toEqual(['## PROTOCOLO DE HERRAMIENTAS', '## MODO ASISTENTE GENERAL', '## CONTEXTO DEL PROYECTO ACTIVO']);
    expect(prompt).toContain(
      'No uses herramientas del sistema de archivos a menos que el usuario te pida analizar o modificar archivos de su entorno de trabajo.\n\n## CONTEXTO',
    );
    expect(prompt.endsWith('Ruta: /p\nArchivos: 0 | Lenguajes: Desconocido\nSímbolos clave: N/A\n\n<SISTEMA_LISTO>')).toBe(true);
  });

  it.each([
    [['package.json', 'next.config.js'], '## REGLAS DE NEXT.JS\nUsa App Router por defecto.'],
    [['package.json'], '## REGLAS DE REACT/NODE\nUsa Functional Components y Hooks.'],
    [['requirements.txt', 'manage.py'], '## REGLAS DE PYTHON\nEscribe código Pythonico (PEP 8).'],
    [['go.mod'], '## REGLAS DE GO\nSigue la convención estándar de Go.'],
  ])('stack rules for %j', (names, start) => {
    const prompt = buildSystemPrompt({ ...input, loopContext: '', project: { ...input.project, topLevelNames: names } });
    expect(prompt).toContain(`\n\n${start}`);
  });

  it.each([
    ['architect', '## MODO ARQUITECTURA\nPrioriza la escalabilidad, patrones de diseño limpios (SOLID, DRY), seguridad y rendimiento.'],
    ['code', '## MODO CÓDIGO / PROGRAMACIÓN\nEnfócate en escribir código limpio y eficiente.'],
  ] as const)('mode section for %s', (intent, start) => {
    expect(buildSystemPrompt({ ...input, intent })).toContain(start);
  });

  it('adds no stack rules for vue, angular, java and unknown projects', () => {
    for (const names of [['package.json', 'vite.config.ts'], ['package.json', 'angular.json'], ['pom.xml'], ['notes.txt']]) {
      expect(buildSystemPrompt({ ...input, project: { ...input.project, topLevelNames: names } })).not.toContain('## REGLAS');
    }
  });
});

// The hover explanation: resting the pointer on a word for 900 ms asks the model what it means in
// code; a newer question aborts the older one, and moving off the word before then asks nothing.
export const HOVER_DELAY_MS = 900;
export const ANALYSING = 'Analizando...';

export interface HoverTip {
  word: string;
  x: number;
  y: number;
  text: string;
}

export function hoverPrompt(word: string): string {
  return `Explica en 1-2 oraciones concisas y técnicas qué hace "${word}" en el contexto de programación. Responde en español. Solo el concepto, sin introducción.`;
}

export interface HoverExplainerOptions {
  ask(word: string, signal: AbortSignal): Promise<string>;
  onChange(tip: HoverTip | null): void;
  delayMs?: number;
}

export interface HoverExplainer {
  onHoverWord(word: string, x: number, y: number): void;
  dispose(): void;
}

export function createHoverExplainer(options: HoverExplainerOptions): HoverExplainer {
  let timer: ReturnType<typeof setTimeout> | undefined;
  let waitingFor = '';
  let tip: HoverTip | null = null;
  let inFlight: AbortController | null = null;

  const show = (next: HoverTip | null) => {
    tip = next;
    options.onChange(next);
  };
  const stop = () => {
    clearTimeout(timer);
    waitingFor = '';
    inFlight?.abort();
    inFlight = null;
  };

  async function explain(word: string, x: number, y: number): Promise<void> {
    waitingFor = '';
    show({ word, x: x + 10, y: y + 15, text: ANALYSING });
    inFlight?.abort();
    const controller = new AbortController();
    inFlight = controller;
    try {
      const answer = (await options.ask(word, controller.signal)).trim();
      if (controller.signal.aborted || tip?.word !== word) return;
      show({ ...tip, text: answer });
    } catch {
      if (!controller.signal.aborted && tip?.word === word) show(null);
    } finally {
      if (inFlight === controller) inFlight = null;
    }
  }

  return {
    onHoverWord(word, x, y) {
      if (!word) {
        stop();
        if (tip) show(null);
        return;
      }
      // Moving within the word already shown or awaited changes nothing.
      if (word === tip?.word || word === waitingFor) return;
      clearTimeout(timer);
      waitingFor = word;
      timer = setTimeout(() => void explain(word, x, y), options.delayMs ?? HOVER_DELAY_MS);
    },
    dispose() {
      stop();
      tip = null;
    },
  };
}

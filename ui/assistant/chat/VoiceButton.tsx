// Dictation: the web view's speech recognition in Spanish; the recognised text goes to the line.
import { useRef, useState } from 'react';
import { chatTexts } from './chat_texts';

interface Recognition {
  lang: string;
  interimResults: boolean;
  onresult: ((event: { results: ArrayLike<ArrayLike<{ transcript: string }>> }) => void) | null;
  onend: (() => void) | null;
  onerror: (() => void) | null;
  start(): void;
}

type RecognitionClass = new () => Recognition;

function recognitionClass(): RecognitionClass | undefined {
  const w = window as unknown as { SpeechRecognition?: RecognitionClass; webkitSpeechRecognition?: RecognitionClass };
  return w.SpeechRecognition ?? w.webkitSpeechRecognition;
}

export function VoiceButton({ onText, disabled }: { onText(text: string): void; disabled: boolean }) {
  const [listening, setListening] = useState(false);
  const latest = useRef(onText);
  latest.current = onText;

  const listen = () => {
    const Recognition = recognitionClass();
    if (!Recognition) {
      window.alert(chatTexts.noVoice);
      return;
    }
    const recognition = new Recognition();
    recognition.lang = 'es-ES';
    recognition.interimResults = false;
    recognition.onresult = (event) => {
      const text = event.results[0]?.[0]?.transcript ?? '';
      if (text) latest.current(text);
    };
    recognition.onend = () => setListening(false);
    recognition.onerror = () => setListening(false);
    setListening(true);
    recognition.start();
  };

  return (
    <button
      type="button"
      className={`kc-voice${listening ? ' kc-listening' : ''}`}
      title={chatTexts.voiceTitle}
      aria-label={chatTexts.voiceTitle}
      disabled={disabled}
      onClick={listen}
    >
      🎙️
    </button>
  );
}

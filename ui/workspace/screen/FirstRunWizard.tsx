import { useEffect, useId, useRef, useState } from 'react';
import { Cloud, Cpu, Loader2, Rocket } from 'lucide-react';
import { useI18n } from '../../shell/i18n/I18nProvider';
import { openUrl } from '../../lib/bridge';
import { STORAGE_KEYS, writeKey } from '../../lib/storage_keys';
import { HelpHint } from './HelpHint';
import { probeLocalOllama } from './ollama_probe';
import {
  DETECT_PAUSE_MS,
  OLLAMA_DOWNLOAD_URL,
  PROBE_TIMEOUT_MS,
  STARTER_MODEL_COMMAND,
  stepAfterChoice,
  stepAfterDetect,
  type WizardChoice,
  type WizardStep,
} from './wizard_steps';
import './wizard.css';

const TEXT = {
  'es-LA': {
    scanning: 'Escaneando tu entorno...',
    lookingFor: 'Buscando motores de IA locales (Ollama / LM Studio)',
    chooseTitle: '¿Cómo quieres usar KELT?',
    chooseText: 'KELT DUZE es flexible. Puedes correrlo 100% local o conectar tu proveedor cloud favorito.',
    localTitle: '100% Local (Recomendado)',
    localText: 'Instala Ollama para privacidad total y costo $0. Tu código nunca sale de tu máquina.',
    cloudTitle: 'Proveedores Cloud',
    cloudText: 'Usar OpenAI, Claude, Groq o Gemini. Configurarás tus API Keys en los ajustes de KELT.',
    installTitle: 'Instalar Ollama',
    installText: 'Sigue estos pasos rápidos para tener IA local.',
    stepDownload: 'Descarga Ollama',
    stepModel: 'Descarga un modelo (en tu terminal)',
    stepBack: 'Vuelve aquí y continúa',
    installed: 'Ya lo instalé',
    tourTitle: '¡Todo Listo!',
    tourText: 'KELT DUZE está preparado para revolucionar tu forma de programar.',
    enter: 'Entrar a KELT DUZE',
  },
  'en-US': {
    scanning: 'Scanning your environment...',
    lookingFor: 'Looking for local AI engines (Ollama / LM Studio)',
    chooseTitle: 'How do you want to use KELT?',
    chooseText: 'KELT DUZE is flexible. You can run it 100% locally or connect your favorite cloud provider.',
    localTitle: '100% Local (Recommended)',
    localText: 'Install Ollama for total privacy and $0 cost. Your code never leaves your machine.',
    cloudTitle: 'Cloud Providers',
    cloudText: "Use OpenAI, Claude, Groq or Gemini. You'll set up your API Keys in KELT's settings.",
    installTitle: 'Install Ollama',
    installText: 'Follow these quick steps to get local AI.',
    stepDownload: 'Download Ollama',
    stepModel: 'Download a model (in your terminal)',
    stepBack: 'Come back here and continue',
    installed: "I've installed it",
    tourTitle: 'All Set!',
    tourText: 'KELT DUZE is ready to revolutionize the way you code.',
    enter: 'Enter KELT DUZE',
  },
} as const;

export function FirstRunWizard({ onDone }: { onDone(): void }) {
  const { language, t } = useI18n();
  const text = TEXT[language];
  const [step, setStep] = useState<WizardStep>('detect');
  const titleId = useId();
  const boxRef = useRef<HTMLDivElement>(null);

  // Each step replaces the whole box; keyboard users start again from its top.
  useEffect(() => boxRef.current?.focus(), [step]);

  useEffect(() => {
    let live = true;
    let timer: ReturnType<typeof setTimeout> | undefined;
    void probeLocalOllama(PROBE_TIMEOUT_MS).then((probe) => {
      if (!live) return;
      timer = setTimeout(() => setStep(stepAfterDetect(probe)), DETECT_PAUSE_MS);
    });
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, []);

  const choose = (choice: WizardChoice) => setStep((current) => stepAfterChoice(current, choice));

  const finish = () => {
    writeKey(STORAGE_KEYS.onboardingCompleted, 'true');
    onDone();
  };

  return (
    <div className="kelt-wizard" data-testid="first-run-wizard" role="dialog" aria-modal="true" aria-labelledby={titleId}>
      <div className="kelt-wizard-box" ref={boxRef} tabIndex={-1}>
        {step === 'detect' && (
          <div className="kelt-wizard-detect" aria-live="polite">
            <Loader2 className="kelt-wizard-spinner" size={40} aria-hidden="true" />
            <h2 id={titleId}>{text.scanning}</h2>
            <p>{text.lookingFor}</p>
          </div>
        )}

        {step === 'choose' && (
          <>
            <h2 id={titleId}>{text.chooseTitle}</h2>
            <p className="kelt-wizard-lead">{text.chooseText}</p>
            <div className="kelt-wizard-cards">
              <div className="kelt-wizard-card-slot">
                <button type="button" className="kelt-wizard-card kelt-wizard-card-local" onClick={() => choose('local')}>
                  <Cpu size={28} aria-hidden="true" />
                  <strong>{text.localTitle}</strong>
                  <span>{text.localText}</span>
                </button>
                <span className="kelt-wizard-card-hint">
                  <HelpHint text={t('wizard.ollamaHelp')} />
                </span>
              </div>
              <div className="kelt-wizard-card-slot">
                <button type="button" className="kelt-wizard-card" onClick={() => choose('cloud')}>
                  <Cloud size={28} aria-hidden="true" />
                  <strong>{text.cloudTitle}</strong>
                  <span>{text.cloudText}</span>
                </button>
                <span className="kelt-wizard-card-hint">
                  <HelpHint text={t('wizard.apiHelp')} />
                </span>
              </div>
            </div>
          </>
        )}

        {step === 'install' && (
          <>
            <h2 id={titleId}>{text.installTitle}</h2>
            <p className="kelt-wizard-lead">{text.installText}</p>
            <ol className="kelt-wizard-steps">
              <li>
                <span className="kelt-wizard-step-title">{text.stepDownload}</span>
                <a
                  href={OLLAMA_DOWNLOAD_URL}
                  className="kelt-wizard-link"
                  onClick={(e) => {
                    e.preventDefault();
                    // The app's own window must never navigate away; the system browser opens it.
                    openUrl(OLLAMA_DOWNLOAD_URL).catch(() => {});
                  }}
                >
                  {OLLAMA_DOWNLOAD_URL}
                </a>
              </li>
              <li>
                <span className="kelt-wizard-step-title">{text.stepModel}</span>
                <code className="kelt-wizard-code">{STARTER_MODEL_COMMAND}</code>
              </li>
              <li>
                <span className="kelt-wizard-step-title">{text.stepBack}</span>
                <button type="button" className="kelt-wizard-primary" onClick={() => choose('installed')}>
                  {text.installed}
                </button>
              </li>
            </ol>
          </>
        )}

        {step === 'tour' && (
          <div className="kelt-wizard-tour">
            <Rocket size={40} aria-hidden="true" />
            <h2 id={titleId}>{text.tourTitle}</h2>
            <p className="kelt-wizard-lead">{text.tourText}</p>
            <button type="button" className="kelt-wizard-primary" onClick={finish}>
              {text.enter}
            </button>
          </div>
        )}
      </div>
    </div>
  );
}

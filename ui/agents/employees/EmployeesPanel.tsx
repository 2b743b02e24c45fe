// The "autonomous" mode: the companion's scheduled agent tasks, hired, paused, resumed, deleted.
import { useEffect, useRef, useState } from 'react';
import { Plus } from 'lucide-react';
import { useI18n } from '../../shell/i18n/I18nProvider';
import { HelpHint } from '../../workspace/screen/HelpHint';
import type { ModePageProps } from '../../workspace/screen/mode_page_types';
import { ContractForm } from './ContractForm';
import { createPanel, INITIAL_PANEL } from './panel_state';
import { TaskCard } from './TaskCard';
import { tasksApi } from './tasks';
import { useEmployeeTexts } from './texts';
import './employees.css';

export default function EmployeesPanel({ narrow }: ModePageProps) {
  const { t, language } = useI18n();
  const texts = useEmployeeTexts();
  const [state, setState] = useState(INITIAL_PANEL);
  const [panel] = useState(() => createPanel(tasksApi, setState));
  const newButton = useRef<HTMLButtonElement>(null);
  useEffect(() => void panel.load(), [panel]);

  const closeForm = () => {
    panel.closeForm();
    newButton.current?.focus();
  };

  return (
    <div className={`em-panel${narrow ? ' em-panel--narrow' : ''}`} data-testid="employees-panel">
      <header className="em-header">
        <div>
          <h2>
            {t('cron.title')} <HelpHint text={t('cron.cronHelp')} />
          </h2>
          <p className="em-dim">{t('cron.desc')}</p>
        </div>
        <button ref={newButton} type="button" className="em-btn em-btn--primary" onClick={panel.openForm}>
          <Plus size={14} aria-hidden="true" />
          {t('cron.newContractBtn')}
        </button>
      </header>
      {state.loading && state.tasks.length === 0 && <p className="em-dim">{texts.loading}</p>}
      {!state.loading && state.tasks.length === 0 && <p className="em-empty">{t('cron.emptyState')}</p>}
      <div className="em-grid">
        {state.tasks.map((task) => (
          <TaskCard
            key={task._id}
            task={task}
            runs={state.runs[task._id]}
            language={language}
            texts={texts}
            onToggle={() => void panel.toggle(task)}
            onDelete={() => void panel.remove(task)}
          />
        ))}
      </div>
      {state.formOpen && (
        <ContractForm
          form={state.form}
          error={state.formError}
          language={language}
          texts={texts}
          onEdit={panel.editForm}
          onSubmit={() => void panel.create().then((created) => created && newButton.current?.focus())}
          onClose={closeForm}
        />
      )}
    </div>
  );
}

// One change box (e-mail or password): ask for a code, then send the change with the code.
import { Loader2 } from 'lucide-react';
import { useReducer, useState, type FormEvent } from 'react';
import type { ChangeReply } from './account_api';
import { buttonAction, buttonDisabled, changeButton, codeShown, nextChangeState, valueEditable } from './change_box';
import { useSettingsTexts } from './texts';

export interface ChangeBoxProps {
  kind: 'email' | 'password';
  title: string;
  valuePlaceholder: string;
  codePlaceholder: string;
  successText: string;
  request(value: string): Promise<ChangeReply>;
  verify(value: string, code: string): Promise<ChangeReply>;
  onSuccess?: () => void;
}

export function ChangeBox({ kind, title, valuePlaceholder, codePlaceholder, successText, request, verify, onSuccess }: ChangeBoxProps) {
  const text = useSettingsTexts();
  const [state, dispatch] = useReducer(nextChangeState, 'idle');
  const [value, setValue] = useState('');
  const [code, setCode] = useState('');
  const [failure, setFailure] = useState('');

  const press = async () => {
    const action = buttonAction(state, value, code);
    if (action === 'request') {
      dispatch({ type: 'request' });
      setFailure('');
      await request(value);
      setCode('');
      dispatch({ type: 'requested' });
    } else if (action === 'verify') {
      dispatch({ type: 'verify' });
      const reply = await verify(value, code.trim());
      dispatch({ type: 'verified', ok: reply.ok });
      if (reply.ok) onSuccess?.();
      else setFailure(reply.error);
    }
  };
  const submit = (event: FormEvent) => {
    event.preventDefault();
    void press();
  };

  if (state === 'success')
    return (
      <section className="ks-box" data-testid={`${kind}-change`} data-state={state}>
        <h4>{title}</h4>
        <p className="ks-success" role="status">{successText}</p>
      </section>
    );

  const label = changeButton(state);
  return (
    <section className="ks-box" data-testid={`${kind}-change`} data-state={state}>
      <h4>{title}</h4>
      <form className="ks-change-form" onSubmit={submit}>
        <input
          className="ks-input"
          type={kind}
          aria-label={valuePlaceholder}
          placeholder={valuePlaceholder}
          autoComplete={kind === 'password' ? 'new-password' : 'email'}
          value={value}
          readOnly={!valueEditable(state)}
          onChange={(event) => setValue(event.target.value)}
          // Enter in the new password sends nothing: only the button does.
          onKeyDown={kind === 'password' ? (event) => event.key === 'Enter' && event.preventDefault() : undefined}
        />
        {codeShown(state) && (
          <input
            className="ks-input"
            aria-label={codePlaceholder}
            placeholder={codePlaceholder}
            inputMode="numeric"
            autoComplete="one-time-code"
            value={code}
            onChange={(event) => setCode(event.target.value)}
          />
        )}
        <button type="submit" className="ks-btn" disabled={buttonDisabled(state, value, code)}>
          {label === 'spinner' ? (
            <Loader2 size={14} className="ks-spin" aria-label={text.working} />
          ) : label === 'verify' ? (
            text.verifyChange
          ) : (
            text.requestChange
          )}
        </button>
      </form>
      {state === 'error' && (
        <p className="ks-error" role="alert">
          {text.changeFailed}
          {failure && ` (${failure})`}
        </p>
      )}
    </section>
  );
}

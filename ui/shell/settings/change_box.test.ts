import { describe, expect, it } from 'vitest';
import {
  buttonAction,
  changeButton,
  codeShown,
  nextChangeState,
  valueEditable,
  type ChangeEvent,
  type ChangeState,
} from './change_box';

const run = (events: ChangeEvent[], from: ChangeState = 'idle') => events.reduce(nextChangeState, from);

describe('change box state machine', () => {
  it.each<[string, ChangeEvent[], ChangeState]>([
    ['request then its answer waits for a code', [{ type: 'request' }, { type: 'requested' }], 'waiting_code'],
    ['a right code succeeds', [{ type: 'request' }, { type: 'requested' }, { type: 'verify' }, { type: 'verified', ok: true }], 'success'],
    ['a wrong code fails', [{ type: 'request' }, { type: 'requested' }, { type: 'verify' }, { type: 'verified', ok: false }], 'error'],
    ['a new request after a failure', [{ type: 'request' }, { type: 'requested' }, { type: 'verify' }, { type: 'verified', ok: false }, { type: 'request' }], 'sending_code'],
    ['verify before a code was asked for does nothing', [{ type: 'verify' }], 'idle'],
    ['a second request while one runs does nothing', [{ type: 'request' }, { type: 'request' }], 'sending_code'],
    ['a late answer never turns a failure into success', [{ type: 'verified', ok: true }], 'idle'],
  ])('%s', (_name, events, state) => {
    expect(run(events)).toBe(state);
  });

  it('success is final', () => {
    for (const event of [{ type: 'request' }, { type: 'requested' }, { type: 'verify' }, { type: 'verified', ok: false }] as ChangeEvent[])
      expect(nextChangeState('success', event)).toBe('success');
  });

  it.each<[ChangeState, boolean, boolean, ReturnType<typeof changeButton>]>([
    ['idle', true, false, 'request'],
    ['sending_code', false, false, 'spinner'],
    ['waiting_code', false, true, 'verify'],
    ['verifying', false, false, 'spinner'],
    ['error', true, false, 'request'],
  ])('in %s: value editable %s, code shown %s, button %s', (state, editable, shown, button) => {
    expect([valueEditable(state), codeShown(state), changeButton(state)]).toEqual([editable, shown, button]);
  });

  it.each<[ChangeState, string, string, ReturnType<typeof buttonAction>]>([
    ['idle', '', '', null],
    ['idle', 'new@example.com', '', 'request'],
    ['error', 'new@example.com', '', 'request'],
    ['waiting_code', 'new@example.com', '', null],
    ['waiting_code', 'new@example.com', '  ', null],
    ['waiting_code', 'new@example.com', '123456', 'verify'],
    ['sending_code', 'new@example.com', '123456', null],
    ['verifying', 'new@example.com', '123456', null],
  ])('button in %s with value %j and code %j does %s', (state, value, code, action) => {
    expect(buttonAction(state, value, code)).toBe(action);
  });
});

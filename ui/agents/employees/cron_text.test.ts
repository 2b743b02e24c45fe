import { describe, expect, it } from 'vitest';
import { parseCron } from './cron';
import { cronErrorText, describeCron, formatInZone } from './cron_text';

describe('describeCron', () => {
  it.each([
    ['0 9 * * *', 'es-LA', 'A las 09:00'],
    ['0 9 * * *', 'en-US', 'At 09:00'],
    ['*/15 * * * *', 'es-LA', 'Cada 15 minutos'],
  ] as const)('%j in %s', (expression, language, words) => {
    expect(describeCron(expression, language)).toBe(words);
  });

  it('an unreadable expression has no words', () => {
    expect(describeCron('no es cron', 'es-LA')).toBe('');
  });
});

describe('cronErrorText', () => {
  const errorOf = (expression: string) => {
    const check = parseCron(expression);
    if (check.ok) throw new Error('accepted');
    return check.error;
  };
  it.each([
    ['0 9 * *', 'La expresión cron necesita 5 campos (minuto hora día mes día-de-la-semana); tiene 4.'],
    ['* 24 * * *', 'Valor no válido en el campo hora: "24" (admite 0-23, listas, rangos y pasos).'],
    ['* * * foo *', 'Valor no válido en el campo mes: "foo" (admite 1-12, jan-dec, listas, rangos y pasos).'],
    ['0 0 31 2 *', 'Esta expresión cron nunca se ejecutaría: ese día no existe en los meses elegidos.'],
  ])('%j', (expression, text) => {
    expect(cronErrorText(errorOf(expression), 'es-LA')).toBe(text);
  });
});

describe('formatInZone', () => {
  it('shows the time on the service clock, not the browser one', () => {
    expect(formatInZone('2026-03-01T08:00:00Z', 'Europe/Madrid', 'en-US')).toBe('Mar 1, 2026, 09:00');
    expect(formatInZone('2026-03-01T08:00:00Z', 'America/Bogota', 'es-LA')).toMatch(/^1 mar 2026,? 0?3:00$/);
  });

  it('an unknown zone falls back to UTC, a bad time to nothing', () => {
    expect(formatInZone('2026-03-01T08:00:00Z', 'Nowhere/City', 'es-LA')).toBe('2026-03-01 08:00 UTC');
    expect(formatInZone('ayer', 'UTC', 'es-LA')).toBe('');
  });
});

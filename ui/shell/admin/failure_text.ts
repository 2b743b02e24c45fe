import { CompanionUnreachable } from '../../lib/companion';
import type { TranslateFn } from '../i18n/I18nProvider';
import { UnexpectedAnswer } from './admin_api';

/** What a failed call shows: the service's own text, or why there was no usable answer. */
export function failureText(error: unknown, t: TranslateFn): string {
  if (error instanceof CompanionUnreachable) return t('ceo.unreachable', undefined, { detail: error.message });
  if (error instanceof UnexpectedAnswer) return t('ceo.unexpectedAnswer');
  return error instanceof Error ? error.message : String(error);
}

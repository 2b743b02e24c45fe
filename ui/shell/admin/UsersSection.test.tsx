import { fireEvent, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { fakeCompanion, renderAdmin, user, type Routes } from './test_support';
import { UsersSection } from './UsersSection';

afterEach(() => vi.unstubAllGlobals());

const USERS = [user(1, 'ceo@kelt.test', 'CEO'), user(2, 'ana@kelt.test', 'USER', null)];
const LAST_CEO = 'No se puede quitar el rol de administrador al último CEO: el servicio debe conservar al menos uno.';

async function openUsers(routes: Routes) {
  const companion = fakeCompanion({ 'GET /api/users': [200, USERS], ...routes });
  renderAdmin(<UsersSection myEmail="ceo@kelt.test" />);
  await screen.findByRole('table');
  return companion;
}

const row = (email: string) => screen.getByRole('rowheader', { name: new RegExp(email) }).closest('tr')!;
const roleOf = (email: string) => screen.getByLabelText(`Rol de ${email}`);

describe('users', () => {
  it('lists every account; one that never signed in says so', async () => {
    await openUsers({});
    expect(within(row('ana@kelt.test')).getByText('Nunca')).toBeInTheDocument();
    expect(within(row('ceo@kelt.test')).queryByText('Nunca')).toBeNull();
    expect(within(row('ceo@kelt.test')).getByText('tú')).toBeInTheDocument();
    expect([roleOf('ceo@kelt.test'), roleOf('ana@kelt.test')].map((s) => (s as HTMLSelectElement).value)).toEqual(['CEO', 'USER']);
  });

  it('a role change sends the new role and shows the account as the service answers it', async () => {
    const companion = await openUsers({ 'PUT /api/users/2/role': [200, user(2, 'ana@kelt.test', 'CEO', null)] });
    fireEvent.change(roleOf('ana@kelt.test'), { target: { value: 'CEO' } });
    expect(await screen.findByRole('status')).toHaveTextContent('Ahora ana@kelt.test tiene el rol CEO.');
    expect(companion.puts()).toEqual([{ method: 'PUT', path: '/api/users/2/role', body: { role: 'CEO' } }]);
    expect(roleOf('ana@kelt.test')).toHaveValue('CEO');
  });

  it('the refusal to demote the last CEO is shown and the role stays', async () => {
    await openUsers({ 'PUT /api/users/1/role': [409, { error: LAST_CEO }] });
    fireEvent.change(roleOf('ceo@kelt.test'), { target: { value: 'USER' } });
    expect(await screen.findByRole('alert')).toHaveTextContent(LAST_CEO);
    expect(roleOf('ceo@kelt.test')).toHaveValue('CEO');
    expect(roleOf('ceo@kelt.test')).toBeEnabled();
  });

  it('no accounts at all is said in words, not as an empty table', async () => {
    fakeCompanion({ 'GET /api/users': [200, []] });
    renderAdmin(<UsersSection myEmail="" />);
    expect(await screen.findByText('Todavía no hay usuarios.')).toBeInTheDocument();
    expect(screen.queryByRole('table')).toBeNull();
  });
});

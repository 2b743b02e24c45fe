import { bridgeSessionHost } from './session_host';

describe('folder choice in web mode', () => {
  it.each([
    ['  /home/ana/proyecto  ', '/home/ana/proyecto'],
    ['   ', null],
    [null, null],
  ])('prompt answer %j gives %j', async (answer, expected) => {
    delete window.__KELT_HOST__;
    const prompt = vi.spyOn(window, 'prompt').mockReturnValue(answer);
    expect(await bridgeSessionHost().chooseFolder()).toBe(expected);
    expect(prompt).toHaveBeenCalledWith('Ingresa la ruta absoluta del proyecto local para cargarlo en modo web:');
  });
});

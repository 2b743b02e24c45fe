import { fireEvent, render, screen } from '@testing-library/react';
import { PreviewPane, withoutScheme } from './PreviewPane';

const ADDRESS = 'http://127.0.0.1:5173';

describe('PreviewPane', () => {
  it('shows generated HTML in an opaque-origin frame that may only run scripts', () => {
    const onRestore = vi.fn();
    render(<PreviewPane address={ADDRESS} html="<h1>Hola</h1>" onRestore={onRestore} />);
    const frame = screen.getByTestId('preview-frame');
    expect(frame).toHaveAttribute('srcdoc', '<h1>Hola</h1>');
    expect(frame.getAttribute('sandbox')).toBe('allow-scripts');
    expect(frame).not.toHaveAttribute('src');
    expect(screen.getByText('Código HTML Generado')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Restaurar Servidor (127.0.0.1:5173)' }));
    expect(onRestore).toHaveBeenCalledOnce();
  });

  it('shows the address otherwise', () => {
    render(<PreviewPane address={ADDRESS} html={null} onRestore={() => {}} />);
    const frame = screen.getByTestId('preview-frame');
    expect(frame).toHaveAttribute('src', ADDRESS);
    expect(frame).not.toHaveAttribute('srcdoc');
    expect(frame).toHaveAttribute('referrerpolicy', 'no-referrer');
    expect(frame.getAttribute('sandbox')).toBe('allow-scripts allow-forms allow-same-origin');
    expect(screen.getByText('🌐 Visor')).toBeInTheDocument();
    expect(screen.getByText(ADDRESS)).toBeInTheDocument();
    expect(screen.queryByRole('button')).toBeNull();
  });

  it.each([
    ['http://localhost:3000', 'localhost:3000'],
    ['https://127.0.0.1:8443/app', '127.0.0.1:8443/app'],
    ['127.0.0.1:5173', '127.0.0.1:5173'],
  ])('withoutScheme(%s)', (address, expected) => {
    expect(withoutScheme(address)).toBe(expected);
  });
});

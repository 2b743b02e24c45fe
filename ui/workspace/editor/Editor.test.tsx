import { render } from '@testing-library/react';
import { EditorView } from '@codemirror/view';
import { I18nProvider } from '../../shell/i18n/I18nProvider';
import Editor from './Editor';
import type { EditorHandle } from './editor_api';
import { INITIAL_TEXT } from './editor_setup';

function viewIn(container: HTMLElement): EditorView {
  return EditorView.findFromDOM(container.querySelector('.cm-editor') as HTMLElement)!;
}

describe('Editor', () => {
  it('hands out one handle that keeps working and reaches the latest callbacks', () => {
    const onReady = vi.fn<(handle: EditorHandle | null) => void>();
    const first = vi.fn();
    const second = vi.fn();
    const { container, rerender, unmount } = render(
      <Editor vimEnabled={false} onReady={onReady} onDocChange={first} />,
    );
    const handle = onReady.mock.calls[0][0]!;
    expect(handle.getContent()).toBe(INITIAL_TEXT);

    rerender(<Editor vimEnabled={false} onReady={onReady} onDocChange={second} />);
    const view = viewIn(container);
    view.dispatch({ changes: { from: 0, insert: 'x' }, userEvent: 'input.type' });

    expect(first).not.toHaveBeenCalled();
    expect(second).toHaveBeenCalledOnce();
    expect(handle.getContent()).toBe(`x${INITIAL_TEXT}`);
    expect(onReady).toHaveBeenCalledOnce();

    unmount();
    expect(onReady).toHaveBeenLastCalledWith(null);
  });

  it('follows the vim switch without losing the text', async () => {
    const onReady = vi.fn();
    const { container, rerender } = render(<Editor vimEnabled={false} onReady={onReady} />);
    const handle: EditorHandle = onReady.mock.calls[0][0];
    handle.setContent('kept');

    rerender(<Editor vimEnabled onReady={onReady} />);

    await vi.waitFor(() => expect(container.querySelector('.cm-vimCursorLayer')).not.toBeNull());
    expect(handle.getContent()).toBe('kept');
  });
});

describe('the review diff speaks the interface language', () => {
  it.each([
    ['es-LA', ['Aceptar', 'Rechazar']],
    ['en-US', ['Accept', 'Reject']],
  ] as const)('%s', (language, words) => {
    const onReady = vi.fn();
    const { container } = render(
      <I18nProvider initialLanguage={language}>
        <Editor vimEnabled={false} onReady={onReady} />
      </I18nProvider>,
    );
    const handle: EditorHandle = onReady.mock.calls[0][0];
    handle.setReviewMode('a\nb\n', 'a\nc\n');
    const buttons = [...container.querySelectorAll('.cm-chunkButtons button')].map((b) => b.textContent);
    expect(buttons).toEqual(words);
  });
});

import { render } from '@testing-library/react';
import { MessageBubble } from './MessageBubble';

const URL_ = 'https://imagenes.example/gato.png';
const TEXT = `Aquí tienes la imagen generada:\n\n<img src="${URL_}" alt="Generated Image" />`;

describe('pictures in answers', () => {
  it.each([
    ['the image command answer shows its picture', { picture: URL_ }, 1],
    ['any other answer keeps the tag as text', {}, 0],
  ])('%s', (_case, extra, pictures) => {
    const { container } = render(<MessageBubble message={{ role: 'ai', text: TEXT, ...extra }} actions={{}} />);
    expect(container.querySelectorAll(`img[src="${URL_}"]`)).toHaveLength(pictures);
    expect(container.textContent?.includes('<img')).toBe(pictures === 0);
  });
});

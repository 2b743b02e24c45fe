import { linkUrl, pictureUrl } from './safe_urls';

describe('linkUrl', () => {
  it.each([
    ['https://a.example/x', 'https://a.example/x'],
    ['HTTP://A.example', 'http://a.example/'],
    ['mailto:ana@example.com', 'mailto:ana@example.com'],
    ['javascript:alert(1)', null],
    [' JavaScript:alert(1)', null],
    ['java\nscript:alert(1)', null],
    ['java\tscript:alert(1)', null],
    ['\u0001javascript:alert(1)', null],
    ['vbscript:msgbox(1)', null],
    ['data:text/html,<script>alert(1)</script>', null],
    ['file:///etc/passwd', null],
    ['/relative/path', null],
    ['//host.example/protocol-relative', null],
  ])('%j -> %j', (address, expected) => {
    expect(linkUrl(address)).toBe(expected);
  });
});

describe('pictureUrl', () => {
  it.each([
    ['https://img.example/a.png', 'https://img.example/a.png'],
    ['data:image/png;base64,AAAA', 'data:image/png;base64,AAAA'],
    ['DATA:IMAGE/JPEG;base64,AAAA', 'data:IMAGE/JPEG;base64,AAAA'],
    ['data:image/gif,GIF89a', 'data:image/gif,GIF89a'],
    ['data:image/webp;base64,AAAA', 'data:image/webp;base64,AAAA'],
    ['http://img.example/a.png', null],
    ['data:image/svg+xml;base64,PHN2Zz4=', null],
    ['data:image/svg+xml,<svg onload=alert(1)>', null],
    ['data:image/pngx;base64,AAAA', null],
    ['data:text/html;base64,AAAA', null],
    ['javascript:alert(1)', null],
    ['x', null],
  ])('%j -> %j', (address, expected) => {
    expect(pictureUrl(address)).toBe(expected);
  });
});

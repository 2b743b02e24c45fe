// The window's first frame: kelt-code started on its own, its top-level window captured with xwd the
// moment the X server shows it mapped, and the picture's pixel statistics.
import { spawn, execFile } from 'node:child_process';
import { promisify } from 'node:util';

const run = promisify(execFile);

/** Pixels of an XWD dump (X Window Dump, ZPixmap, 24 or 32 bits per pixel) as [r, g, b] rows. */
export function readXwd(buffer) {
  const u32 = (i) => buffer.readUInt32BE(4 * i);
  const [headerSize, , format, , width, height, , byteOrder, , , , bitsPerPixel, bytesPerLine] =
    Array.from({ length: 13 }, (_, i) => u32(i));
  const [redMask, greenMask, blueMask] = [u32(14), u32(15), u32(16)];
  const colours = u32(19);
  if (format !== 2 || (bitsPerPixel !== 32 && bitsPerPixel !== 24)) throw new Error(`unsupported XWD picture: format ${format}, ${bitsPerPixel} bits`);
  const data = headerSize + 12 * colours;
  if (buffer.length < data + bytesPerLine * height) throw new Error('XWD picture is cut short');
  const shift = (mask) => Math.log2(mask & -mask);
  const channel = (pixel, mask) => (pixel & mask) >>> shift(mask);
  const bytes = bitsPerPixel / 8;
  const pixel = (x, y) => {
    const at = data + y * bytesPerLine + x * bytes;
    let v = 0;
    for (let b = 0; b < bytes; b++) v |= buffer[at + b] << (8 * (byteOrder === 0 ? b : bytes - 1 - b));
    return [channel(v, redMask), channel(v, greenMask), channel(v, blueMask)];
  };
  return { width, height, pixel };
}

/** Share of near-white pixels and the mean luminance (0..255) of a picture. */
export function pixelStatistics({ width, height, pixel }) {
  let white = 0, luma = 0;
  for (let y = 0; y < height; y++)
    for (let x = 0; x < width; x++) {
      const [r, g, b] = pixel(x, y);
      if (r > 230 && g > 230 && b > 230) white++;
      luma += 0.2126 * r + 0.7152 * g + 0.0722 * b;
    }
  const n = width * height;
  return { whiteShare: white / n, meanLuma: luma / n };
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Ids of the top-level windows titled "KELT DUZE" (GDK's hidden 10x10 leader window aside).
async function titledWindows() {
  const { stdout } = await run('xwininfo', ['-root', '-children']);
  return [...stdout.matchAll(/^\s+(0x[0-9a-f]+) "KELT DUZE": \("kelt-code" "Kelt-code"\)\s+(\d+x\d+)\+/gm)]
    .filter((m) => m[2] !== '10x10').map((m) => m[1]);
}

// A titled window not in `others` that the X server shows, or null.
async function mappedWindow(others) {
  for (const id of await titledWindows()) {
    if (others.includes(id)) continue;
    const { stdout: info } = await run('xwininfo', ['-id', id]);
    if (/Map State: IsViewable/.test(info)) return id;
  }
  return null;
}

/**
 * Starts kelt-code, captures its window as soon as it is mapped (windows of other kelt-code programs
 * already running aside), stops the program.
 * Resolves with the picture's statistics and how long after the start the capture came.
 */
export async function captureFirstFrame(binary, env) {
  const others = await titledWindows();
  const app = spawn(binary, [], { env, stdio: ['ignore', 'ignore', 'pipe'] });
  let err = '';
  app.stderr.on('data', (d) => { err += d; });
  const started = Date.now();
  try {
    let id = null;
    while (!id) {
      if (app.exitCode !== null) throw new Error('kelt-code ended before its window showed: ' + err.slice(-2000));
      if (Date.now() - started > 60000) throw new Error('no mapped window after 60 s');
      id = await mappedWindow(others).catch(() => null);
      if (!id) await sleep(5);
    }
    const { stdout } = await run('xwd', ['-silent', '-id', id], { encoding: 'buffer', maxBuffer: 64 << 20 });
    const picture = readXwd(stdout);
    return { ...pixelStatistics(picture), width: picture.width, height: picture.height, afterMs: Date.now() - started };
  } finally {
    if (app.exitCode === null) {
      const exited = new Promise((r) => app.once('exit', r));
      app.kill('SIGTERM');
      await exited;
    }
  }
}

// Debian's Chromium, headless, kept quiet on the closed network. No browser is ever downloaded.
export const CHROMIUM = process.env.KELT_CHROMIUM ?? '/usr/bin/chromium';

export const CHROMIUM_ARGS = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--disable-dev-shm-usage',
];

export const launchOptions = { executablePath: CHROMIUM, args: CHROMIUM_ARGS, headless: true };

// A minimal WebDriver client over fetch: just the endpoints the window suite uses.
export class WebDriver {
  constructor(base) { this.base = base; this.session = null; }

  async request(method, path, body) {
    const response = await fetch(this.base + path, {
      method,
      headers: body ? { 'Content-Type': 'application/json' } : {},
      body: body ? JSON.stringify(body) : undefined,
    });
    const json = await response.json();
    if (!response.ok) throw new Error(`${method} ${path}: ${JSON.stringify(json.value)}`);
    return json.value;
  }
  s(path) { return `/session/${this.session}${path}`; }

  async start(binary, args) {
    const value = await this.request('POST', '/session', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary, args } } },
    });
    this.session = value.sessionId;
    return value;
  }
  async stop() {
    if (!this.session) return;
    await this.request('DELETE', this.s(''));
    this.session = null;
  }
  title() { return this.request('GET', this.s('/title')); }
  url() { return this.request('GET', this.s('/url')); }
  windowRect() { return this.request('GET', this.s('/window/rect')); }
  setWindowRect(rect) { return this.request('POST', this.s('/window/rect'), rect); }
  navigate(url) { return this.request('POST', this.s('/url'), { url }); }
  screenshot() { return this.request('GET', this.s('/screenshot')); }
  setTimeouts(t) { return this.request('POST', this.s('/timeouts'), t); }
  execute(script, args = []) { return this.request('POST', this.s('/execute/sync'), { script, args }); }
  // The script's last argument is the callback; it gets whatever the async body resolves to.
  run(body, args = []) {
    const script = `const done = arguments[arguments.length - 1];
      (async (...a) => { ${body} })(...Array.from(arguments).slice(0, -1))
        .then((v) => done({ ok: true, v }), (e) => done({ ok: false, e: typeof e === 'string' ? e : String(e && (e.message + ' ' + e.stack) || e) }));`;
    return this.request('POST', this.s('/execute/async'), { script, args }).then((r) => {
      if (!r.ok) throw new Error(r.e);
      return r.v;
    });
  }
  async find(css) {
    const v = await this.request('POST', this.s('/element'), { using: 'css selector', value: css });
    return Object.values(v)[0];
  }
  click(element) { return this.request('POST', this.s(`/element/${element}/click`), {}); }
  actions(actions) { return this.request('POST', this.s('/actions'), { actions }); }
}

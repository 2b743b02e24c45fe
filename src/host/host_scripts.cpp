/*
 * Builds the JavaScript that gives a page its host object, with the same invoke and onEvent in
 * both modes. In the window, the page script turns calls into DOM events, the relay script passes
 * them to the native message handler, and answers return the same way. In served mode a single
 * script talks to the host over a WebSocket, HTTP requests and an event stream. Addresses are
 * added as quoted arguments at the end of each script, so the script bodies stay fixed text.
 */
#include "host/host_scripts.h"

namespace kelt {

// The two worlds share the DOM, not their objects: calls and answers cross as strings carried by
// DOM events on the top window, which a cross-origin frame cannot reach.
namespace {

// Only quotes and backslashes are escaped, so the text must hold no line breaks, which would end
// the literal early. A checked companion address meets this, since its allowed characters include
// none.
std::string js_string(std::string_view text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') quoted.push_back('\\');
    quoted.push_back(c);
  }
  quoted.push_back('"');
  return quoted;
}

}  // namespace

// Each call gets a number and leaves its promise callbacks in `pending` until an answer with that
// number arrives. The first call is sent as "1", a line break and the JSON; an answer of "1", a
// line break and {"ok":true,"value":5} resolves it with 5. JSON.stringify escapes line breaks
// inside strings, so the first one is always the separator. The entry is deleted before the
// promise settles, so a repeated answer is ignored.
std::string desktop_page_script(std::string_view origin, std::string_view companion_url) {
  // Event handlers are kept in a set per channel, and the set is copied before delivery so that a
  // handler can unsubscribe while it is being called. A handler that throws is logged and the
  // others still run. The function onEvent returns is the way to unsubscribe, and it drops the
  // channel with its last handler.
  return R"JS(((origin, companionUrl) => {
  if (window.top !== window || location.origin !== origin || window.__KELT_HOST__) return;
  const pending = new Map();
  const handlers = new Map();
  let nextId = 1;
  window.addEventListener('kelt-bridge-answer', (e) => {
    const text = e.detail;
    if (typeof text !== 'string') return;
    const cut = text.indexOf('\n');
    const id = Number(text.slice(0, cut));
    const call = pending.get(id);
    if (!call) return;
    pending.delete(id);
    let answer;
    try { answer = JSON.parse(text.slice(cut + 1)); } catch (err) { call.reject(String(err)); return; }
    if (answer.ok) call.resolve(answer.value); else call.reject(answer.error);
  });
  window.addEventListener('kelt-bridge-event', (e) => {
    const text = e.detail;
    if (typeof text !== 'string') return;
    const cut = text.indexOf('\n');
    const set = handlers.get(Number(text.slice(0, cut)));
    if (!set) return;
    const msg = JSON.parse(text.slice(cut + 1));
    for (const h of [...set]) { try { h(msg); } catch (err) { console.error(err); } }
  });
  const invoke = (cmd, args) => new Promise((resolve, reject) => {
    const id = nextId++;
    pending.set(id, { resolve, reject });
    window.dispatchEvent(new CustomEvent('kelt-bridge-call',
      { detail: id + '\n' + JSON.stringify({ cmd: String(cmd), args: args ?? {} }) }));
  });
  const onEvent = (channelId, handler) => {
    if (!handlers.has(channelId)) handlers.set(channelId, new Set());
    handlers.get(channelId).add(handler);
    return () => { const set = handlers.get(channelId); if (set) { set.delete(handler); if (!set.size) handlers.delete(channelId); } };
  };
  Object.defineProperty(window, '__KELT_HOST__', {
    value: Object.freeze({ mode: 'desktop', invoke, onEvent, companionUrl }),
    writable: false, configurable: false, enumerable: false,
  });
}))JS" + std::string("(") + js_string(origin) + ", " + js_string(companion_url) + ");";
}

// The relay must be listening before the page's first call, because a DOM event without a listener
// is lost and its promise would stay pending. It never parses the call; it cuts off the number,
// posts the JSON and puts the number back on the answer. A rejected post becomes an {"ok":false}
// envelope, so the page's promise rejects too. The body given to __keltDeliver must be JSON text,
// since the page parses it.
std::string desktop_relay_script(std::string_view origin) {
  return R"JS(((origin) => {
  if (window.top !== window || location.origin !== origin) return;
  const handler = window.webkit.messageHandlers.kelt;
  const answer = (id, text) => window.dispatchEvent(new CustomEvent('kelt-bridge-answer', { detail: id + '\n' + text }));
  window.addEventListener('kelt-bridge-call', (e) => {
    const text = e.detail;
    if (typeof text !== 'string') return;
    const cut = text.indexOf('\n');
    const id = text.slice(0, cut);
    handler.postMessage(text.slice(cut + 1)).then(
      (reply) => answer(id, reply),
      (err) => answer(id, JSON.stringify({ ok: false, error: String(err && err.message || err) })));
  });
  globalThis.__keltDeliver = (channel, body) =>
    window.dispatchEvent(new CustomEvent('kelt-bridge-event', { detail: channel + '\n' + body }));
}))JS" + std::string("(") + js_string(origin) + ");";
}

// The first call waits for the socket, at most three seconds; later calls made while it is closed
// go over HTTP at once and only nudge a reconnect. Failed attempts space out the next one by 500
// ms, then 1000, 2000 and so on up to 30000, and a successful opening resets the delay. When an
// open socket closes, its unanswered calls are rejected and not repeated over HTTP, because the
// host may already have run them.
std::string served_host_script(std::string_view companion_url) {
  // A spawn call opens the event stream before it is sent, so the stream is already being set up
  // when the child's first output comes. Socket answers are matched by number as text, which is
  // why the ids in `waiting` are strings.
  return R"JS(((companionUrl) => {
  if (window.__KELT_HOST__) return;
  const client = (crypto.randomUUID ? crypto.randomUUID() : String(Math.random()).slice(2) + String(Date.now()));
  const handlers = new Map();
  let source = null;
  const listen = () => {
    if (source) return;
    source = new EventSource('/__kelt/events?client=' + encodeURIComponent(client));
    source.onmessage = (e) => {
      const m = JSON.parse(e.data);
      const set = handlers.get(m.channel);
      if (!set) return;
      for (const h of [...set]) { try { h({ event: m.event, payload: m.payload }); } catch (err) { console.error(err); } }
    };
  };
  // Calls go over one WebSocket: each HTTP request costs the browser a round of work across its
  // processes, a message on an open socket does not. Only the first call waits for the socket;
  // while it is not open, calls go as HTTP requests and it is tried again now and then.
  const waiting = new Map();
  const address = location.origin.replace(/^http/, 'ws') + '/__kelt/socket?client=' + encodeURIComponent(client);
  let socket = null;
  let opening = null;
  let tried = false;
  let retryAt = 0;
  let retryDelay = 500;
  let nextId = 1;
  const connect = () => {
    if (socket || opening || Date.now() < retryAt) return socket || opening;
    const failed = () => {
      retryAt = Date.now() + retryDelay;
      retryDelay = Math.min(retryDelay * 2, 30000);
      return null;
    };
    let ws;
    try { ws = new WebSocket(address); } catch { return failed(); }
    opening = new Promise((resolve) => {
      let settled = false;
      const settle = (open) => {
        if (settled) return;
        settled = true;
        clearTimeout(timer);
        opening = null;
        if (open) { socket = ws; retryDelay = 500; }
        resolve(open ? ws : failed());
      };
      // A socket the page's policy forbids can fail without a word: wait a moment only.
      const timer = setTimeout(() => { ws.onclose = null; ws.close(); settle(false); }, 3000);
      ws.onopen = () => settle(true);
      ws.onmessage = (e) => {
        const text = String(e.data);
        const cut = text.indexOf('\n');
        const call = waiting.get(text.slice(0, cut));
        if (!call) return;
        waiting.delete(text.slice(0, cut));
        call.resolve(text.slice(cut + 1));
      };
      ws.onclose = () => {
        if (socket !== ws) return settle(false);
        socket = null;
        failed();
        for (const call of waiting.values()) call.reject('kelt-code is not answering: the connection closed');
        waiting.clear();
      };
    });
    return opening;
  };
  const overSocket = (ws, cmd, args) => new Promise((resolve, reject) => {
    const id = String(nextId++);
    waiting.set(id, { resolve, reject });
    ws.send(id + '\n' + JSON.stringify({ cmd, args }));
  });
  const overHttp = async (cmd, args) => {
    let response;
    try {
      response = await fetch('/__kelt/invoke', {
        method: 'POST',
        headers: { 'Content-Type': 'application/json', 'X-Kelt-Client': client },
        body: JSON.stringify({ cmd, args }),
        credentials: 'same-origin',
      });
    } catch (err) { throw 'kelt-code is not answering: ' + String(err && err.message || err); }
    if (!response.ok) throw 'kelt-code refused the call (HTTP ' + response.status + ')';
    return await response.text();
  };
  const invoke = async (cmd, args) => {
    if (cmd === 'plugin:shell|spawn') listen();
    let ws = socket;
    if (!ws && !tried) { tried = true; ws = await connect(); }
    else if (!ws) connect();
    const call = [String(cmd), args ?? {}];
    const answer = JSON.parse(ws ? await overSocket(ws, ...call) : await overHttp(...call));
    if (!answer.ok) throw answer.error;
    // The host has checked the address with its one rule; the browser opens it.
    if (cmd === 'plugin:opener|open_url') window.open(String(args.url), '_blank', 'noopener,noreferrer');
    return answer.value;
  };
  const onEvent = (channel, handler) => {
    listen();
    if (!handlers.has(channel)) handlers.set(channel, new Set());
    handlers.get(channel).add(handler);
    return () => { const set = handlers.get(channel); if (set) { set.delete(handler); if (!set.size) handlers.delete(channel); } };
  };
  Object.defineProperty(window, '__KELT_HOST__', {
    value: Object.freeze({ mode: 'served', invoke, onEvent, companionUrl }),
    writable: false, configurable: false, enumerable: false,
  });
}))JS" + std::string("(") + js_string(companion_url) + ");\n";
}

// A plain script tag blocks parsing until it has run, so __KELT_HOST__ exists before the page
// scripts that follow it.
std::string with_served_host_script(std::string_view html) {
  static constexpr std::string_view tag = "<script src=\"/__kelt/host.js\"></script>";
  std::string out(html);
  // Right after <head ...>, else before the first script, else at the very start.
  size_t at = std::string::npos;
  if (const auto head = out.find("<head"); head != std::string::npos) {
    // Inserting after the closing bracket keeps the head's attributes whole; without one, the
    // search falls through to the first script.
    if (const auto close = out.find('>', head); close != std::string::npos) at = close + 1;
  }
  if (at == std::string::npos) at = out.find("<script");
  if (at == std::string::npos) at = 0;
  out.insert(at, tag);
  return out;
}

}  // namespace kelt

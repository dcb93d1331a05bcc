/*
 * Builds the two scripts that carry the page's calls to the shell and the shell's messages back.
 * In the page world, invoke serialises {id, command, args} to JSON text, keeps its resolve and
 * reject under the id, and dispatches it on window as '__quill_invoke'. In the shell world, the
 * transport posts that text to the command handler and dispatches the answer as '__quill_reply',
 * which settles the pending promise with the same id. Messages travel the other way through
 * deliver, which dispatches a cancelable '__quill_channel' event that the page cancels once a
 * registered callback has taken the message. transport_script fills the transport's two size
 * limits in before it is injected.
 */
#include "shell/page_scripts.h"

namespace quill::shell {

// The two worlds share only the DOM; they speak through events on window whose detail is JSON
// text, which crosses worlds as a plain string.
const std::string_view kPageApiScript = R"JS((() => {
  'use strict';
  if (Object.prototype.hasOwnProperty.call(window, '__QUILL_SHELL__')) return;
  const addListener = EventTarget.prototype.addEventListener;
  const dispatch = EventTarget.prototype.dispatchEvent;
  const preventDefault = Event.prototype.preventDefault;
  const Custom = CustomEvent;
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const pending = new Map();
  const channels = new Map();
  let nextCall = 1;
  let nextChannel = 1;
  addListener.call(window, '__quill_reply', (event) => {
    let reply;
    try { reply = parse(event.detail); } catch { return; }
    const entry = pending.get(reply.id);
    if (!entry) return;
    pending.delete(reply.id);
    if (reply.ok) entry.resolve(reply.value); else entry.reject(reply.error);
  });
  // The message is JSON text, read here with JSON.parse, which keeps every key ("__proto__"
  // too). Cancelling the event tells the shell that the page took the message.
  addListener.call(window, '__quill_channel', (event) => {
    let delivery;
    let message;
    try {
      delivery = parse(event.detail);
      message = parse(delivery.message);
    } catch { return; }
    const callback = channels.get(delivery.channel);
    if (!callback) return;
    preventDefault.call(event);
    callback(message);
  });
  const invoke = (command, args = {}) => new Promise((resolve, reject) => {
    const id = nextCall++;
    let body;
    try { body = stringify({ id, command: String(command), args }); } catch (error) {
      reject('Arguments of ' + String(command) + ' cannot be serialized');
      return;
    }
    pending.set(id, { resolve, reject });
    dispatch.call(window, new Custom('__quill_invoke', { detail: body }));
  });
  const channel = (callback) => {
    const number = nextChannel++;
    channels.set(number, callback);
    return Object.freeze({ id: number, toJSON: () => '__CHANNEL__:' + number });
  };
  Object.defineProperty(window, '__QUILL_SHELL__', {
    value: Object.freeze({ invoke, channel }),
    writable: false, configurable: false, enumerable: false,
  });
})();
)JS";

// For example, with longest_call 1000 and head_length 64, a call text of 1500 units is posted as
// [1500, its first 64 units], while one of exactly 1000 units goes whole, because the test is a
// strict greater-than.
std::string transport_script(std::size_t longest_call, std::size_t head_length) {
  // The transport reads the call's id before posting, so that a rejection from the handler can
  // still be routed to the right pending promise. Text that is not JSON is dropped without an
  // answer.
  std::string script = R"JS((() => {
  'use strict';
  const handler = window.webkit.messageHandlers.quill;
  const longest = __LONGEST__;
  const headLength = __HEAD__;
  const answer = (text) => window.dispatchEvent(new CustomEvent('__quill_reply', { detail: text }));
  const refusal = (id, error) => {
    const message = String(error && error.message || error);
    // An id nested too deep for the writer is left out, so that the call still settles.
    try { return JSON.stringify({ id, ok: false, error: message }); } catch {
      return JSON.stringify({ id: null, ok: false, error: message });
    }
  };
  window.addEventListener('__quill_invoke', (event) => {
    if (typeof event.detail !== 'string') return;
    let id;
    try { id = JSON.parse(event.detail).id; } catch { return; }
    const text = event.detail;
    const call = text.length > longest ? [text.length, text.slice(0, headLength)] : text;
    handler.postMessage(call).then(answer, (error) => answer(refusal(id, error)));
  });
  globalThis.__quillTransport = Object.freeze({
    // `message` is JSON text, passed on as text; answers whether the page's channel took it.
    deliver(channel, message) {
      return !window.dispatchEvent(new CustomEvent('__quill_channel',
        { detail: JSON.stringify({ channel, message }), cancelable: true }));
    },
  });
})();
)JS";
  // Each placeholder appears once in the template, so replacing its first occurrence leaves a
  // plain number literal that the script reads as a constant.
  auto fill = [&script](std::string_view placeholder, std::size_t value) {
    script.replace(script.find(placeholder), placeholder.size(), std::to_string(value));
  };
  fill("__LONGEST__", longest_call);
  fill("__HEAD__", head_length);
  return script;
}

}  // namespace quill::shell

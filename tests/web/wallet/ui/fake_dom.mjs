// A document just large enough for the wallet's screen kit (screen.js): elements in a tree with
// attributes, classes, events and the few selectors the kit uses. Layout does not exist here.

class FakeElement extends EventTarget {
  constructor(document, tag) {
    super();
    this.ownerDocument = document;
    this.tagName = tag.toUpperCase();
    this.parent = null;
    this.children = [];
    this.attributes = new Map();
    this.dataset = {};
    this.style = { setProperty() {}, top: '' };
    this.disabled = false;
    this.hidden = false;
    this.value = '';
    this.text = '';
    const classes = new Set();
    this.classList = {
      add: (...names) => names.forEach((name) => classes.add(name)),
      remove: (...names) => names.forEach((name) => classes.delete(name)),
      toggle: (name, on) => (on ? classes.add(name) : classes.delete(name)),
      contains: (name) => classes.has(name),
    };
    Object.defineProperty(this, 'className', {
      get: () => [...classes].join(' '),
      set: (text) => {
        classes.clear();
        for (const name of text.split(' ').filter(Boolean)) classes.add(name);
      },
    });
  }

  get id() {
    return this.getAttribute('id') ?? '';
  }

  set id(value) {
    this.setAttribute('id', value);
  }

  get textContent() {
    return this.text + this.children.map((child) => child.textContent).join('');
  }

  set textContent(text) {
    this.replaceChildren();
    this.text = text;
  }

  get isConnected() {
    return this.parent === null ? this === this.ownerDocument.root : this.parent.isConnected;
  }

  setAttribute(name, value) {
    this.attributes.set(name, String(value));
  }

  getAttribute(name) {
    return this.attributes.get(name) ?? null;
  }

  removeAttribute(name) {
    this.attributes.delete(name);
  }

  append(...nodes) {
    for (const node of nodes) {
      node.remove();
      node.parent = this;
      this.children.push(node);
    }
  }

  after(...nodes) {
    const siblings = this.parent.children;
    for (const node of nodes.reverse()) {
      node.remove();
      node.parent = this.parent;
      siblings.splice(siblings.indexOf(this) + 1, 0, node);
    }
  }

  remove() {
    if (this.parent === null) return;
    this.parent.children.splice(this.parent.children.indexOf(this), 1);
    this.parent = null;
  }

  replaceChildren(...nodes) {
    for (const child of [...this.children]) child.remove();
    this.text = '';
    this.append(...nodes);
  }

  hasChildNodes() {
    return this.children.length > 0 || this.text !== '';
  }

  get nextElementSibling() {
    return this.parent?.children[this.parent.children.indexOf(this) + 1] ?? null;
  }

  matches(selector) {
    return selector.split(',').some((one) => {
      const part = one.trim();
      if (part.startsWith('.')) return this.classList.contains(part.slice(1));
      if (part.startsWith('#')) return this.id === part.slice(1);
      const data = /^\[data-(\w+)\]$/.exec(part)?.[1];
      if (data !== undefined) return data in this.dataset;
      return this.tagName === part.toUpperCase();
    });
  }

  querySelectorAll(selector) {
    return this.children.flatMap((child) => [...(child.matches(selector) ? [child] : []), ...child.querySelectorAll(selector)]);
  }

  querySelector(selector) {
    return this.querySelectorAll(selector)[0] ?? null;
  }

  focus() {
    this.ownerDocument.activeElement = this;
  }

  click() {
    if (!this.disabled) this.dispatchEvent(new Event('click'));
  }

  getBoundingClientRect() {
    return { top: 0, height: 0 };
  }
}

// The wallet page's frame (wallet.html): the dialog with its title and content area.
export function fake_document() {
  const document = {
    activeElement: null,
    createElement: (tag) => new FakeElement(document, tag),
    getElementById: (id) => document.root.querySelector(`#${id}`),
    querySelector: (selector) => document.root.querySelector(selector),
    defaultView: {
      innerWidth: 800,
      innerHeight: 600,
      ResizeObserver: class {
        observe() {}
      },
      requestAnimationFrame() {},
      addEventListener() {},
    },
  };
  document.root = document.createElement('html');
  document.body = document.createElement('body');
  const dialog = document.createElement('article');
  dialog.className = 'hud-wallet';
  const title = document.createElement('h2');
  title.id = 'title';
  const content = document.createElement('main');
  content.id = 'content';
  dialog.append(title, content);
  document.body.append(dialog);
  document.root.append(document.body);
  return document;
}

// A key press on `element` as the engine sends it; whether the page took it (preventDefault).
export function press_key(element, key) {
  const event = Object.assign(new Event('keydown', { cancelable: true }), { key, isComposing: false });
  element.dispatchEvent(event);
  return event.defaultPrevented;
}

// The element of `root`'s tree that reads `text` and matches `selector`.
export function find(root, selector, text) {
  const found = root.querySelectorAll(selector).find((element) => element.textContent === text);
  if (found === undefined) throw new Error(`no ${selector} reads ${JSON.stringify(text)}`);
  return found;
}

// Update banner page: renders the update status the shell pushes and offers install and "Later".
import { create_banner } from './banner.js';

const element = (id) => document.getElementById(id);

create_banner(
  {
    main: document.querySelector('main'),
    title: element('title'),
    detail: element('detail'),
    install: element('install'),
    later: element('later'),
    progress: element('progress'),
  },
  window.__QUILL_SHELL__,
).start();

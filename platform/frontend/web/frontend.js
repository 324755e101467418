// The page side of the browser front end (web_window.cpp calls it): the canvas, a queue of
// input for the machine, pointer lock, fullscreen and Web Audio. The page (program.html) gives
// Module.canvas and Module.screen, the element that goes fullscreen.
Module.vgaPage = (() => {
  const canvas = Module.canvas;
  const context = canvas.getContext('2d', { alpha: false });
  const inputs = [];
  const kMaxInputs = 256;
  let image = null;  // views the machine's picture in the module's memory
  let frames = 0;
  let mouseWanted = false;
  let running = true;
  // Buttons whose press only took the mouse: their release is not the program's either.
  let swallowed = 0;

  // The machine sleeps until an animation frame: the first at or past its deadline, or the
  // next one once input waits. It then runs up to the present within that frame and paints
  // before it sleeps again, so the page wakes once a displayed frame, with no timer or message
  // per retrace. A deadline less than a millisecond off is taken now: the machine lets its
  // clock lead the host by that much rather than sleep again.
  const kEarlyMs = 1;
  let wake = null;
  let deadline = 0;
  let frameRequested = false;
  const onFrame = () => {
    frameRequested = false;
    if (!wake) return;
    if (inputs.length === 0 && performance.now() + kEarlyMs < deadline) {
      requestFrame();
      return;
    }
    const w = wake;
    wake = null;
    w();
  };
  const requestFrame = () => {
    if (!frameRequested) {
      frameRequested = true;
      requestAnimationFrame(onFrame);
    }
  };

  const push = (event) => {
    if (!running) return;
    if (inputs.length >= kMaxInputs) inputs.shift();
    inputs.push(event);
  };

  // --- sound -----------------------------------------------------------------------------------
  let audio = null;
  let sampleRate = 44100;
  let audioTime = 0;  // where the next block starts, in the context's time
  const kLeadSeconds = 0.05;  // absorbs the jitter of the machine's pacing

  // Browsers start sound only from a click or a key press; a silent program starts none.
  const startAudio = () => {
    if (!(Module.about && Module.about.sound)) return;
    const AudioContext = window.AudioContext || window.webkitAudioContext;
    if (!AudioContext) return;
    if (!audio) audio = new AudioContext();
    if (audio.state === 'suspended') audio.resume();
  };

  // --- what the page says: the program's keys, the page's own, and F1 over the picture ----------
  const all = (selector) => document.querySelectorAll(selector);
  const pageKeys = () => 'F1 shows the keys over the picture; Alt+Enter or the Fullscreen button ' +
    'shows the picture on the whole screen; Pause freezes the emulated PC until pressed again; ' +
    'the Inspector button shows the machine beside the picture, Ctrl+F7 steps one retrace, ' +
    'Ctrl+F8 and Ctrl+F9 slow the clock down and speed it up' +
    (mouseWanted ? '; a click on the picture gives the program the mouse, Esc takes it back.' : '.');
  const kMouseNote = 'While the program has the mouse, the browser takes the first Esc to give ' +
    'the mouse back; a second Esc reaches the program.';
  const describe = () => {
    const about = Module.about || { shows: '', keys: '' };
    const shows = document.getElementById('shows');
    if (shows) shows.textContent = about.shows;
    for (const e of all('.program-keys')) e.textContent = about.keys;
    for (const e of all('.page-keys')) e.textContent = pageKeys();
    for (const e of all('.mouse-note')) {
      e.textContent = kMouseNote;
      e.hidden = !mouseWanted;
    }
  };
  const help = document.getElementById('help');
  const helpShown = () => help && !help.hidden;
  const showHelp = (shown) => {
    if (!help) return;
    describe();
    help.hidden = !shown;
  };

  // --- pointer and fullscreen ------------------------------------------------------------------
  const locked = () => document.pointerLockElement === canvas;
  // An Esc that ended the pointer lock is the browser's, not the program's: the browser may or may
  // not pass it on, before or just after the lock ends.
  let lockEndedAt = -Infinity;
  const escapeReleasesMouse = () => locked() || performance.now() - lockEndedAt < 250;
  const hint = () => {
    if (Module.setHint) {
      Module.setHint(mouseWanted && running && !locked()
        ? 'Click the picture to give the program the mouse (Esc takes it back).' : '');
    }
  };
  const toggleFullscreen = () => {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (Module.screen.requestFullscreen) {
      Module.screen.requestFullscreen();
    }
  };
  // DOM buttons 0 left, 1 middle, 2 right; the mouse driver's 0 left, 1 right, 2 middle.
  const buttonOf = (dom) => [0, 2, 1][dom];

  canvas.addEventListener('mousedown', (e) => {
    startAudio();
    const button = buttonOf(e.button);
    if (button === undefined) return;
    e.preventDefault();
    if (!locked()) {
      if (mouseWanted && running) {
        canvas.requestPointerLock();
        swallowed |= 1 << button;
      }
      return;
    }
    swallowed &= ~(1 << button);
    push({ type: 3, a: button, b: 1 });
  });
  document.addEventListener('mouseup', (e) => {
    const button = buttonOf(e.button);
    if (button === undefined) return;
    if (swallowed & (1 << button)) {
      swallowed &= ~(1 << button);
      return;
    }
    if (locked()) push({ type: 3, a: button, b: 0 });
  });
  document.addEventListener('mousemove', (e) => {
    if (locked() && (e.movementX || e.movementY)) push({ type: 2, a: e.movementX, b: e.movementY });
  });
  document.addEventListener('pointerlockchange', () => {
    if (!locked()) lockEndedAt = performance.now();
    hint();
  });
  canvas.addEventListener('contextmenu', (e) => e.preventDefault());

  document.addEventListener('keydown', (e) => {
    startAudio();
    if (e.altKey && (e.code === 'Enter' || e.code === 'NumpadEnter')) {
      e.preventDefault();
      if (!e.repeat) toggleFullscreen();
      return;
    }
    // F1 and the Esc that closes its help are the page's.
    if (e.code === 'F1' || (e.code === 'Escape' && helpShown())) {
      e.preventDefault();
      if (!e.repeat) showHelp(e.code === 'F1' && !helpShown());
      return;
    }
    if (e.code === 'Escape' && escapeReleasesMouse()) {
      e.preventDefault();
      if (locked()) document.exitPointerLock();
      return;
    }
    if (!running) return;
    if (e.code === 'Pause') {
      e.preventDefault();
      if (!e.repeat) push({ type: 5, a: 0, b: 0 });
      return;
    }
    // The browser keeps its own shortcuts; everything else belongs to the program.
    if (!e.ctrlKey && !e.metaKey && !/^F(5|11|12)$/.test(e.code)) e.preventDefault();
    const modifiers = (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) |
      (e.getModifierState && e.getModifierState('CapsLock') ? 8 : 0) |
      (e.getModifierState && e.getModifierState('NumLock') ? 16 : 0);
    push({ type: 1, a: modifiers, b: 0, code: e.code });
  });
  document.addEventListener('click', startAudio);

  // The program's command line: its name, and --plain for page.html?plain (only the plain
  // procedures run).
  let args = [];
  // main runs as an asynchronous call: it returns to the page whenever the machine sleeps, and
  // its promise settles when the program has ended.
  const start = () => {
    const program = decodeURIComponent(location.pathname.split('/').pop().replace(/\.html$/, ''));
    args = [program || 'program'].concat(new URLSearchParams(location.search).has('plain') ? ['--plain'] : []);
    const argv = _malloc(4 * (args.length + 1));
    args.forEach((arg, i) => { HEAP32[(argv >> 2) + i] = allocateUTF8(arg); });
    HEAP32[(argv >> 2) + args.length] = 0;
    Promise.resolve(ccall('main', 'number', ['number', 'number'], [args.length, argv], { async: true })).then(
      (code) => { if (Module.onEnd) Module.onEnd(code); },
      (error) => { if (Module.onEnd) Module.onEnd(null, error); });
  };
  const pageReady = Module.onRuntimeInitialized;
  Module.onRuntimeInitialized = () => {
    describe();
    if (pageReady) pageReady();
    start();
  };

  return {
    get frames() { return frames; },
    get args() { return args; },
    toggleFullscreen,
    startAudio,
    // The page's Stop button: the window was closed.
    quit() { push({ type: 4, a: 0, b: 0 }); },
    // Input of another kind for the machine (the inspector's buttons: inspector.js).
    send(type, a) { push({ type, a, b: 0 }); },
    ended() {
      running = false;
      inputs.length = 0;
      if (locked()) document.exitPointerLock();
      hint();
    },

    // "paused", or '' when running.
    setStatus(text) {
      if (Module.setRunState) Module.setRunState(text);
    },
    open(title, rate) {
      sampleRate = rate;
      if (Module.setTitle) Module.setTitle(title);
    },
    // Paints the machine's latest picture now (the page is in an animation frame): RGBA at
    // `pointer` in the module's memory, which the image data views rather than copies.
    // `pictures` new ones were presented since the last paint.
    paint(pointer, width, height, pictures) {
      frames += pictures;
      const bytes = width * height * 4;
      if (!image || image.data.buffer !== HEAPU8.buffer || image.data.byteOffset !== pointer ||
          image.width !== width || image.height !== height) {
        image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pointer, bytes), width, height);
      }
      if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
      }
      context.putImageData(image, 0, 0);
    },
    nextInput(out, code, codeSize) {
      const e = inputs.shift();
      if (!e) return 0;
      HEAP32[out >> 2] = e.type;
      HEAP32[(out >> 2) + 1] = e.a;
      HEAP32[(out >> 2) + 2] = e.b;
      stringToUTF8(e.code || '', code, codeSize);
      return 1;
    },
    wantMouse(wanted) {
      mouseWanted = wanted;
      if (!wanted && locked()) document.exitPointerLock();
      hint();
      describe();
    },
    showHelp,
    get helpShown() { return helpShown(); },
    wait(ms) {
      return new Promise((resolve) => {
        wake = resolve;
        deadline = performance.now() + (ms > 0 ? ms : 0);
        requestFrame();
      });
    },
    queueAudio(pointer, count) {
      if (!audio || audio.state !== 'running') return;
      const block = audio.createBuffer(1, count, sampleRate);
      const data = block.getChannelData(0);
      const samples = HEAP16.subarray(pointer >> 1, (pointer >> 1) + count);
      for (let i = 0; i < count; ++i) data[i] = samples[i] / 32768;
      const source = audio.createBufferSource();
      source.buffer = block;
      source.connect(audio.destination);
      if (audioTime < audio.currentTime) audioTime = audio.currentTime + kLeadSeconds;
      source.start(audioTime);
      audioTime += count / sampleRate;
    },
    queuedAudio() {
      if (!audio || audio.state !== 'running') return 0;
      return Math.max(0, Math.floor((audioTime - audio.currentTime) * sampleRate));
    },
  };
})();

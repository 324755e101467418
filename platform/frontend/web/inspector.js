// The page's inspector, beside the canvas: the machine's snapshot (its JSON, as --inspect writes
// it) and its pages of video memory, which web_window.cpp hands over a few times a second while
// the inspector is open and at every retrace stepped to. The Inspector button, the pause, step
// and pace buttons and the keys Ctrl+F7, Ctrl+F8 and Ctrl+F9 go to the machine as input, as the
// window's keys do. The page (program.html) gives #inspector and #inspect.
Module.vgaInspector = (() => {
  // Input types and inspector commands as web_window.cpp numbers them.
  const kPause = 5, kCommand = 6, kPace = 7;
  const kToggle = 0, kStep = 1, kSlower = 2, kFaster = 3;
  const kPaces = ['1/8', '1/4', '1/2', '1', '2'];
  const send = (type, a) => Module.vgaPage.send(type, a);

  const aside = document.getElementById('inspector');
  const button = document.getElementById('inspect');
  if (!aside || !button) return { show() {}, close() {} };

  const element = (tag, attributes = {}, ...children) => {
    const e = document.createElement(tag);
    for (const [k, v] of Object.entries(attributes)) e.setAttribute(k, v);
    for (const c of children) e.append(c);
    return e;
  };
  const hex = (v, digits = 2) => Number(v).toString(16).toUpperCase().padStart(digits, '0');
  const escape = (text) => String(text).replace(/[&<>"]/g, (c) => `&#${c.charCodeAt(0)};`);
  const level8 = (c) => Math.floor((c * 255 + 31) / 63);  // 6-bit DAC component to 8 bits
  const css = ([r, g, b]) => `rgb(${level8(r)},${level8(g)},${level8(b)})`;

  // --- the layout, made once ----------------------------------------------------------------
  const controls = element('div', { class: 'inspector-controls' });
  const pause = element('button', { id: 'inspect-pause', title: 'Pause' }, 'Pause');
  const step = element('button', { id: 'inspect-step', title: 'Ctrl+F7: one vertical retrace on, paused' }, 'Step');
  controls.append(pause, step, element('span', { class: 'dim' }, 'pace'));
  const paceButtons = kPaces.map((label, i) => {
    const b = element('button', { class: 'pace', 'data-pace': String(i), title: `${label} times real time (Ctrl+F8 slower, Ctrl+F9 faster)` }, label);
    b.addEventListener('click', () => send(kPace, i));
    controls.append(b);
    return b;
  });
  const save = element('button', { id: 'inspect-save', title: 'the palette and every page as PNG files' }, 'Save pictures');
  controls.append(save);
  pause.addEventListener('click', () => send(kPause, 0));
  step.addEventListener('click', () => send(kCommand, kStep));

  const time = element('span', { class: 'dim', id: 'inspect-time' });
  const swatches = [];
  const grid = element('div', { class: 'swatches', id: 'inspect-palette' });
  for (let i = 0; i < 256; ++i) {
    const s = element('div', { class: 'swatch', 'data-entry': String(i) }, hex(i));
    s.addEventListener('click', () => { selected = i; drawPalette(); });
    swatches.push(s);
    grid.append(s);
  }
  const entry = element('div', { class: 'entry', id: 'inspect-entry' });
  const attribute = element('div', { class: 'attribute', id: 'inspect-attribute' });
  const pages = element('div', { class: 'pages', id: 'inspect-pages' });
  const fields = element('div', { class: 'fields', id: 'inspect-fields' });
  const registers = element('div', { class: 'registers', id: 'inspect-registers' });
  const devices = element('div', { class: 'devices', id: 'inspect-devices' });
  const counters = element('div', { class: 'counters', id: 'inspect-counters' });
  const heading = (text, note) => element('h2', {}, text, ' ', note || '');
  aside.append(controls,
    heading('Palette', element('span', { class: 'dim' }, 'DAC, 6 bits; a click shows an entry\'s numbers')), grid, entry, attribute,
    heading('Video memory', element('span', { class: 'dim' }, 'shown: green, drawn: orange')), pages,
    heading('Mode and fields', time), fields,
    heading('Devices'), devices,
    heading('This frame', element('span', { class: 'dim' }, 'since the retrace before')), counters,
    heading('Registers'), registers);

  // --- what the machine said last ------------------------------------------------------------
  let snapshot = null;
  let selected = -1;  // the palette entry shown with its numbers; -1: the one written last
  let pageCanvases = [];

  function drawPalette() {
    const p = snapshot.palette;
    const chosen = selected >= 0 ? selected : (p.write_index + 255) % 256;
    p.entries.forEach((rgb, i) => {
      const s = swatches[i];
      const colour = css(rgb);
      if (s.style.backgroundColor !== colour) s.style.backgroundColor = colour;
      // Numbers dark on light swatches, light on dark ones.
      s.classList.toggle('light', rgb[0] * 3 + rgb[1] * 6 + rgb[2] > 315);
      s.classList.toggle('chosen', i === chosen);
      s.title = `${i} = ${hex(i)}h: ${rgb.join(' ')}`;
    });
    const [r, g, b] = p.entries[chosen];
    entry.textContent = `entry ${hex(chosen)}h = ${chosen}: red ${r}, green ${g}, blue ${b}` +
      `   (pel mask ${hex(p.pel_mask)}h, next write ${hex(p.write_index)}h, next read ${hex(p.read_index)}h)`;
    if (snapshot.mode.kind === '16 colours') {
      attribute.hidden = false;
      attribute.innerHTML = '<span class="dim">16 colours through the attribute palette:</span> ' +
        snapshot.attribute_palette.map((a) =>
          `<span class="colour" title="colour ${a.colour}: register ${hex(a.value)}h, DAC ${a.dac}">` +
          `<i style="background:${css(p.entries[a.dac])}"></i>${a.colour}&rarr;${hex(a.dac)}</span>`).join('');
    } else {
      attribute.hidden = true;
    }
  }

  function drawPages(list, rgba) {
    if (pageCanvases.length !== list.length ||
        pageCanvases.some((c, i) => c.canvas.width !== list[i].width || c.canvas.height !== list[i].height)) {
      pages.replaceChildren();
      pageCanvases = list.map((page) => {
        const canvas = element('canvas', { width: String(page.width), height: String(page.height) });
        const label = element('div', { class: 'label' });
        pages.append(element('figure', {}, canvas, label));
        return { canvas, label, context: canvas.getContext('2d', { alpha: false }) };
      });
    }
    let offset = rgba;
    list.forEach((page, i) => {
      const { canvas, label, context } = pageCanvases[i];
      const bytes = page.width * page.height * 4;
      context.putImageData(new ImageData(new Uint8ClampedArray(HEAPU8.buffer, offset, bytes).slice(), page.width, page.height), 0, 0);
      offset += bytes;
      canvas.className = (page.shown ? 'shown ' : '') + (page.draw ? 'draw' : '');
      canvas.dataset.name = page.name;
      label.innerHTML = escape(page.name) + (page.shown ? ' <b class="shown">shown</b>' : '') +
        (page.draw ? ' <b class="draw">drawn</b>' : '');
    });
  }

  const row = (name, value, note = '') =>
    `<tr><th>${escape(name)}</th><td>${value}</td><td class="dim">${escape(note)}</td></tr>`;
  const planes = (mask) => [3, 2, 1, 0].map((p) => (mask >> p) & 1 ? String(p) : '-').join('');

  function drawFields() {
    const m = snapshot.mode, f = snapshot.fields;
    time.textContent = `t = ${snapshot.time.toFixed(3)} s`;
    fields.innerHTML = '<table>' +
      row('mode', `${m.number.slice(2)}h ${m.width}x${m.height} ${escape(m.kind)}${m.kind === '256 colours' ? (m.chained ? ', chained' : ', unchained') : ''}`,
        `${m.refresh_hz.toFixed(3)} Hz, ${m.dots_per_line}x${m.lines} dots`) +
      row('chain-4', f.chain4 ? 'on' : 'off', 'sequencer 04h: a byte\'s plane from its address') +
      row('map mask', `<span data-field="map_mask">${hex(f.map_mask)}h</span>`, `sequencer 02h: planes ${planes(f.map_mask)} take CPU writes`) +
      row('write mode', `<span data-field="write_mode">${f.write_mode}</span>`, `graphics 05h; read mode ${f.read_mode}, read map ${f.read_map}`) +
      row('set/reset', `${hex(f.set_reset, 1)}h, enable ${hex(f.enable_set_reset, 1)}h`, 'graphics 00h, 01h') +
      row('bit mask', `<span data-field="bit_mask">${hex(f.bit_mask)}h</span>`, `graphics 08h: ${f.bit_mask.toString(2).padStart(8, '0')}`) +
      row('function', `${escape(f.function)}, rotate ${f.rotate}`, `graphics 03h; colour compare ${hex(f.colour_compare, 1)}h`) +
      row('display start', `<span data-field="display_start">${hex(f.display_start, 5)}h</span>`,
        `CRTC 0Ch, 0Dh, 33h: byte ${f.start_byte} of video memory`) +
      row('line offset', `${hex(f.line_offset)}h`, `CRTC 13h: ${f.line_bytes} bytes a line, ${f.addressing} addressing`) +
      row('panning', String(f.pixel_panning), `attribute 13h; planes shown ${planes(f.plane_enable)}`) +
      row('bank', `<span data-field="bank">read ${f.read_bank}, write ${f.write_bank}</span>`, `3CDh = ${hex(snapshot.registers.segment_select)}h`) +
      '</table>';
  }

  function drawDevices() {
    const x = snapshot.xms, mouse = snapshot.mouse, k = snapshot.keyboard, s = snapshot.speaker;
    const buttons = ['left', 'right', 'middle'].filter((b) => mouse[b]).join(', ') || 'no buttons';
    devices.innerHTML = '<table>' +
      row('XMS', x.installed ? `${x.total_kib} KiB, ${x.free_kib} free` : 'not installed',
        x.blocks.map((b) => `handle ${b.handle}: ${b.kib} KiB`).join('; ') || 'no blocks') +
      row('mouse', mouse.installed ? `${mouse.x}, ${mouse.y}, ${buttons}` : 'not installed',
        mouse.installed ? `range ${mouse.x_range.join('..')} x ${mouse.y_range.join('..')}${mouse.in_use ? '' : ', unused'}` : '') +
      row('keyboard', `${k.keys.length} waiting`, k.keys.map((key) => `${hex(key.character)}h/${hex(key.scan)}h`).join(' ')) +
      row('speaker', s.on ? `${s.tone_hz.toFixed(1)} Hz` : 'off', `counter 2 mode ${s.mode}, divisor ${s.divisor}`) +
      '</table>';
  }

  function drawCounters() {
    const a = snapshot.activity;
    const ports = (counts, others) => Object.entries(counts).map(([p, n]) => `${p.slice(2)}h &times;${n}`)
      .concat(others ? [`others &times;${others}`] : []).join(', ') || 'none';
    const calls = (list, others) => list.map((c) => `${c.interrupt ? `INT ${c.interrupt.slice(2)}h ` : ''}` +
      `${c.function.slice(2)}h &times;${c.count}`).concat(others ? [`others &times;${others}`] : []).join(', ') || 'none';
    counters.innerHTML = '<table>' +
      row('window bytes', String(a.window_bytes), 'written to A000') +
      row('retrace waits', String(a.retrace_waits)) +
      row('port writes', ports(a.port_writes, a.other_port_writes)) +
      row('port reads', ports(a.port_reads, a.other_port_reads)) +
      row('interrupts', calls(a.interrupts, a.other_interrupts)) +
      row('far calls', calls(a.far_calls, a.other_far_calls)) +
      row('input', `${a.input.keys} keys, ${a.input.mouse_motions} motions, ${a.input.mouse_buttons} buttons`) +
      '</table>';
  }

  function drawRegisters() {
    const r = snapshot.registers;
    const group = (title, ports, g) => `<details open><summary>${title} <span class="dim">${ports}, index ${hex(g.index)}h</span></summary><table>` +
      g.registers.map((reg) => `<tr${reg.index === g.index ? ' class="current"' : ''}><th>${hex(reg.index)}</th>` +
        `<td>${escape(reg.name)}</td><td class="value">${hex(reg.value)}</td></tr>`).join('') + '</table></details>';
    const folded = [...registers.querySelectorAll('details')].map((d) => !d.open);
    registers.innerHTML = `<p>misc output <b>${hex(r.misc_output)}h</b> (3C2h), segment select <b>${hex(r.segment_select)}h</b> (3CDh)</p>` +
      group('Sequencer', '3C4h/3C5h', r.sequencer) + group('Graphics controller', '3CEh/3CFh', r.graphics) +
      group('CRTC', '3D4h/3D5h', r.crtc) + group('Attribute controller', '3C0h', r.attribute);
    registers.querySelectorAll('details').forEach((d, i) => { if (folded[i]) d.open = false; });
  }

  // --- saving: the palette as 16 x 16 swatches and every page, as the window's Ctrl+F12 ---------
  const program = () => decodeURIComponent(location.pathname.split('/').pop().replace(/\.html$/, '')) || 'program';
  const download = (canvas, name) => {
    const link = element('a', { href: canvas.toDataURL('image/png'), download: name });
    document.body.append(link);
    link.click();
    link.remove();
  };
  save.addEventListener('click', () => {
    if (!snapshot) return;
    const palette = element('canvas', { width: '256', height: '256' });
    const context = palette.getContext('2d', { alpha: false });
    snapshot.palette.entries.forEach((rgb, i) => {
      context.fillStyle = css(rgb);
      context.fillRect(i % 16 * 16, Math.floor(i / 16) * 16, 16, 16);
    });
    download(palette, `${program()}-palette.png`);
    for (const page of pageCanvases) download(page.canvas, `${program()}-${page.canvas.dataset.name.replace(/ /g, '-')}.png`);
  });

  // The pace shown in the page's status ("1/8 speed", "2x speed", none at real time).
  const pageState = Module.setRunState;
  Module.setRunState = (text) => {
    const pace = /(\d+\/\d+|\d+)x? speed/.exec(text || '');
    const current = pace ? kPaces.indexOf(pace[1]) : kPaces.indexOf('1');
    paceButtons.forEach((b, i) => b.classList.toggle('current', i === current));
    pause.classList.toggle('current', /paused/.test(text || ''));
    if (pageState) pageState(text);
  };
  paceButtons[kPaces.indexOf('1')].classList.add('current');

  button.addEventListener('click', () => send(kCommand, kToggle));
  // What the buttons set, from the address: ?inspect opens the panel, pace=1/8..2 sets the pace,
  // pause stops the machine once its first picture is on the canvas (a link to a moment).
  const asked = new URLSearchParams(location.search);
  if (asked.has('inspect')) send(kCommand, kToggle);
  if (kPaces.includes(asked.get('pace'))) send(kPace, kPaces.indexOf(asked.get('pace')));
  if (asked.has('pause')) {
    const pauseOnPicture = () => Module.vgaPage.frames > 0 ? send(kPause, 0) : requestAnimationFrame(pauseOnPicture);
    pauseOnPicture();
  }
  // Before the page's own keys: these never reach the program.
  window.addEventListener('keydown', (e) => {
    if (!e.ctrlKey || !/^F[789]$/.test(e.code)) return;
    e.preventDefault();
    e.stopImmediatePropagation();
    if (e.repeat && e.code !== 'F7') return;
    send(kCommand, e.code === 'F7' ? kStep : e.code === 'F8' ? kSlower : kFaster);
  }, true);

  return {
    get open() { return !aside.hidden; },
    get snapshot() { return snapshot; },
    show(json, list, rgba) {
      snapshot = JSON.parse(json);
      drawPalette();
      drawPages(JSON.parse(list), rgba);
      drawFields();
      drawDevices();
      drawCounters();
      drawRegisters();
      aside.hidden = false;
      button.classList.add('current');
      document.body.classList.add('inspecting');
    },
    close() {
      aside.hidden = true;
      button.classList.remove('current');
      document.body.classList.remove('inspecting');
    },
  };
})();

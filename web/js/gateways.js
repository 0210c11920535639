// The gateway table and its add, edit and delete dialogs.

import {ApiError, call, PROVIDER} from './api.js';
import {$, applyFieldErrors, clearFieldErrors, setStatus, withBusy} from './form.js';
import {errorSentence} from './messages.js';
import {BUILT_IN_GATEWAY, checkGatewayApi, checkGatewayName, checkSepChar} from './validate.js';

export class Gateways {
  // onChange() is called after a gateway was added, changed or deleted, so
  // that the settings (which follow a renamed or deleted gateway) reload.
  constructor(onChange) {
    this.onChange = onChange;
    this.list = [];
    this.rows = $('gateway-rows');
    this.empty = $('gateways-empty');
    this.status = $('gateways-status');

    this.dialog = $('gateway-dialog');
    this.form = $('gateway-form');
    this.title = $('gateway-dialog-title');
    this.name = $('gw-name');
    this.url = $('gw-url');
    this.template = $('gw-template');
    this.sep = $('gw-sep');
    this.saveButton = $('gw-save');
    this.formStatus = $('gateway-form-status');
    this.editing = null;
    this.lastFocus = null;

    this.deleteDialog = $('delete-dialog');
    this.deleteText = $('delete-text');
    this.deleteButton = $('delete-confirm');
    this.deleteStatus = $('delete-status');
    this.deleting = null;
    this.sepHint = $('gw-sep-hint');
    this.sepHintText = this.sepHint.textContent;

    $('add-gateway').addEventListener('click', () => this.openAdd());
    $('gw-cancel').addEventListener('click', () => this.dialog.close());
    $('delete-cancel').addEventListener('click', () => this.deleteDialog.close());
    this.form.addEventListener('submit', (e) => {
      e.preventDefault();
      this.onSave();
    });
    $('delete-form').addEventListener('submit', (e) => {
      e.preventDefault();
      this.onDelete();
    });
    for (const d of [this.dialog, this.deleteDialog]) {
      d.addEventListener('close', () => {
        // The row's button is gone when the list was redrawn meanwhile.
        const target = this.lastFocus && this.lastFocus.isConnected ?
            this.lastFocus : $('add-gateway');
        target.focus();
      });
    }
  }

  // Reads the list; an appliance without gateways answers with no
  // "provider_info" member at all.
  async load() {
    const data = await call(PROVIDER, 'list');
    this.list = (data && Array.isArray(data.provider_info)) ? data.provider_info : [];
    this.render();
    return this.list;
  }

  render() {
    const rows = this.list.map((g) => this.row(g));
    this.rows.replaceChildren(...rows);
    this.empty.hidden = this.list.length > 0;
  }

  row(g) {
    const tr = document.createElement('tr');
    tr.dataset.gateway = g.provider_id;

    const name = document.createElement('td');
    name.dataset.label = 'Name';
    const strong = document.createElement('span');
    strong.className = 'gw-name';
    strong.textContent = g.provider_name;
    name.append(strong);
    const builtIn = g.provider_id === BUILT_IN_GATEWAY;
    if (builtIn) {
      const badge = document.createElement('span');
      badge.className = 'badge';
      badge.textContent = 'built-in';
      name.append(' ', badge);
    }

    const tpl = document.createElement('td');
    tpl.dataset.label = 'Template';
    const code = document.createElement('code');
    code.className = 'template';
    code.textContent = g.template;
    tpl.append(code);

    const apiId = document.createElement('td');
    apiId.dataset.label = 'API id';
    apiId.textContent = g.api_id || '—';

    const actions = document.createElement('td');
    actions.className = 'row-actions';
    if (builtIn) {
      const note = document.createElement('span');
      note.className = 'muted';
      note.textContent = 'Cannot be changed';
      actions.append(note);
    } else {
      actions.append(
          this.button('Edit', `Edit gateway ${g.provider_name}`, (e) => this.openEdit(g, e.currentTarget)),
          this.button('Delete', `Delete gateway ${g.provider_name}`, () => this.openDelete(g), 'danger'));
    }
    tr.append(name, tpl, apiId, actions);
    return tr;
  }

  button(text, label, onClick, kind = '') {
    const b = document.createElement('button');
    b.type = 'button';
    b.textContent = text;
    b.setAttribute('aria-label', label);
    if (kind) b.className = kind;
    b.addEventListener('click', onClick);
    return b;
  }

  names() {
    return this.list.map((g) => g.provider_id);
  }

  // returnTo gets the focus back when the dialog closes.
  openForm(title, action, returnTo = document.activeElement) {
    this.lastFocus = returnTo;
    this.title.textContent = title;
    this.saveButton.textContent = action;
    clearFieldErrors(this.form);
    setStatus(this.formStatus, '', '');
    this.dialog.showModal();
    this.name.focus();
  }

  openAdd() {
    this.editing = null;
    this.form.reset();
    this.sep.value = ',';
    this.sepHint.textContent = this.sepHintText;
    this.openForm('Add gateway', 'Add gateway');
  }

  // "get" gives the sample URL, which the list leaves out. The separator
  // cannot be read back from the appliance, so it must be given again.
  async openEdit(g, button) {
    setStatus(this.status, '', '');
    let data;
    try {
      data = await withBusy(button, 'Opening…',
          () => call(PROVIDER, 'get', {provider_id: g.provider_id}));
    } catch (e) {
      if (!(e instanceof ApiError)) throw e;
      setStatus(this.status, 'error', errorSentence(e.code));
      if (e.code === 4632 || e.code === 4633) await this.reload();
      return;
    }
    this.editing = g.provider_id;
    this.form.reset();
    this.name.value = data.provider_name;
    this.url.value = data.url;
    this.template.value = data.template;
    this.sep.value = '';
    this.openForm(`Edit gateway ${g.provider_name}`, 'Save gateway', button);
    this.sepHint.textContent =
        'One character (one byte), such as a comma. The appliance does not ' +
        'show the stored separator, so enter it again.';
  }

  async onSave() {
    clearFieldErrors(this.form);
    setStatus(this.formStatus, '', '');
    const name = this.name.value.trim();
    const url = this.url.value.trim();
    const template = this.template.value.trim();
    const sep = this.sep.value;
    const taken = this.names().filter((n) => n !== this.editing);
    const api = checkGatewayApi(url, template);
    const ok = applyFieldErrors({
      'gw-name': checkGatewayName(name, taken),
      'gw-url': api.url,
      'gw-template': api.template,
      'gw-sep': checkSepChar(sep),
    });
    if (!ok) return;

    const params = {provider_name: name, url, template, sep_char: sep};
    const method = this.editing === null ? 'create' : 'set';
    if (this.editing !== null) params.provider_id = this.editing;
    try {
      await withBusy(this.saveButton, 'Saving…', () => call(PROVIDER, method, params));
    } catch (e) {
      if (!(e instanceof ApiError)) throw e;
      if (e.code === 4634) {
        applyFieldErrors({'gw-name': errorSentence(e.code)});
      } else {
        setStatus(this.formStatus, 'error', errorSentence(e.code));
      }
      return;
    }
    const renamed = this.editing !== null && this.editing !== name;
    this.dialog.close();
    await this.reload();
    setStatus(this.status, 'ok', method === 'create' ? `Gateway ${name} added.` :
        renamed ? `Gateway ${this.editing} renamed to ${name} and saved.` :
        `Gateway ${name} saved.`);
  }

  openDelete(g) {
    this.lastFocus = document.activeElement;
    this.deleting = g.provider_id;
    this.deleteText.textContent =
        `The gateway ${g.provider_name} will be deleted. If the notification ` +
        `settings use it, they fall back to the built-in gateway ` +
        `${BUILT_IN_GATEWAY} and notification by SMS is turned off.`;
    setStatus(this.deleteStatus, '', '');
    this.deleteDialog.showModal();
    $('delete-cancel').focus();
  }

  async onDelete() {
    const id = this.deleting;
    try {
      await withBusy(this.deleteButton, 'Deleting…',
          () => call(PROVIDER, 'delete', {provider_id: id}), [$('delete-cancel')]);
    } catch (e) {
      if (!(e instanceof ApiError)) throw e;
      setStatus(this.deleteStatus, 'error', errorSentence(e.code));
      if (e.code === 4633) await this.reload();
      return;
    }
    this.deleteDialog.close();
    await this.reload();
    setStatus(this.status, 'ok', `Gateway ${id} deleted.`);
  }

  async reload() {
    await this.onChange();
  }
}

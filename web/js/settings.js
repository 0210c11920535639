// The notification settings form: shows "get", saves with "set" and sends
// a test message with "send_test" from what the form holds.

import {ApiError, call, CONF, SMS, UNAUTHORIZED} from './api.js';
import {$, applyFieldErrors, clearFieldErrors, setStatus, withBusy} from './form.js';
import {errorSentence} from './messages.js';
import {checkApiId, checkInterval, checkPhone, hasApiIdParam, isEmptyPhone,
  resolveAccount} from './validate.js';

export class SettingsForm {
  // refresh() reads the gateways and the settings again and hands them to
  // update(); it rejects with ApiError.
  constructor(refresh) {
    this.refresh = refresh;
    this.dirty = false;
    this.form = $('settings-form');
    this.enable = $('enable-sms');
    this.fields = $('settings-fields');
    this.gateway = $('gateway');
    this.apiIdField = $('api-id-field');
    this.apiId = $('api-id');
    this.user = $('user');
    this.passwd = $('passwd');
    this.interval = $('interval');
    this.save = $('save-settings');
    this.test = $('send-test');
    this.testHint = $('send-test-hint');
    this.status = $('settings-status');
    this.gateways = [];
    // What the appliance holds, as last read or saved.
    this.stored = null;

    this.form.addEventListener('submit', (e) => {
      e.preventDefault();
      this.onSave();
    });
    this.test.addEventListener('click', () => this.onSendTest());
    this.form.addEventListener('input', () => {
      this.dirty = true;
    });
    this.form.addEventListener('change', () => {
      this.dirty = true;
    });
    this.enable.addEventListener('change', () => this.updateState());
    this.gateway.addEventListener('change', () => this.onGatewayChange());
  }

  // Applies a fresh gateway list and stored settings. Unsaved edits stay in
  // the form; only what the appliance changed by itself is carried over:
  // the gateway the settings follow after a rename or delete, and the
  // switch when a delete turned notification off.
  update(gateways, conf) {
    const prev = this.stored;
    const keep = this.dirty && prev !== null;
    this.gateways = gateways;
    this.stored = conf;

    let chosen = keep ? this.gateway.value : conf.provider_name;
    const exists = (id) => gateways.some((g) => g.provider_id === id);
    if (keep && (chosen === prev.provider_name || !exists(chosen))) {
      chosen = conf.provider_name;
    }
    this.gateway.replaceChildren();
    for (const g of gateways) {
      this.gateway.append(new Option(g.provider_name, g.provider_id));
    }
    if (!exists(conf.provider_name)) {
      this.gateway.append(new Option(`${conf.provider_name} (not defined)`, conf.provider_name));
    }
    this.gateway.value = chosen;

    if (keep) {
      if (conf.enable_sms !== prev.enable_sms) this.enable.checked = conf.enable_sms === true;
      if (chosen !== prev.provider_name) this.onGatewayChange();
    } else {
      this.show(conf);
    }
    this.updateApiIdField();
    this.updateState();
  }

  // Fills the form from a "get" answer.
  show(conf) {
    this.enable.checked = conf.enable_sms === true;
    this.apiId.value = conf.api_id || '';
    this.user.value = conf.user || '';
    this.passwd.value = '';
    this.interval.value = String(conf.msg_interval ?? '');
    const phones = conf.phone_info || [];
    for (const i of [0, 1]) {
      const p = phones[i] || {};
      $(`phone${i + 1}-prefix`).value = p.prefix === '+' ? '+' : '';
      $(`phone${i + 1}-code`).value = p.code || '';
      $(`phone${i + 1}-num`).value = p.num || '';
    }
    clearFieldErrors(this.form);
    this.dirty = false;
  }

  selectedGateway() {
    return this.gateways.find((g) => g.provider_id === this.gateway.value);
  }

  onGatewayChange() {
    const g = this.selectedGateway();
    this.apiId.value = g ? g.api_id : '';
    this.updateApiIdField();
  }

  updateApiIdField() {
    const g = this.selectedGateway();
    this.apiIdField.hidden = !(g && hasApiIdParam(g.template));
  }

  // The switch governs the fields; the test needs notification to be on in
  // the stored settings, since the appliance refuses it otherwise.
  updateState() {
    this.fields.disabled = !this.enable.checked;
    const storedOn = !!(this.stored && this.stored.enable_sms);
    this.test.disabled = !(storedOn && this.enable.checked);
    if (!storedOn) {
      this.testHint.textContent = 'A test SMS can be sent once notification is turned on and saved.';
    } else if (!this.enable.checked) {
      this.testHint.textContent = 'Turn notification back on to send a test SMS.';
    } else {
      this.testHint.textContent = 'Sends a test SMS with the gateway, account and numbers shown above, saved or not.';
    }
    this.save.textContent = !this.enable.checked && storedOn ? 'Turn off notification' : 'Save';
  }

  phone(i) {
    return {
      prefix: $(`phone${i}-prefix`).value,
      code: $(`phone${i}-code`).value.trim(),
      num: $(`phone${i}-num`).value.trim(),
    };
  }

  // Checks the fields shared by "set" and "send_test" and builds their
  // parameters; null when a field is wrong (its message is then shown).
  collect() {
    clearFieldErrors(this.form);
    const errors = {};
    const params = {};

    if (!this.gateway.value) errors['gateway'] = 'Choose a gateway.';
    params.provider = this.gateway.value;

    if (!this.apiIdField.hidden) {
      const apiId = this.apiId.value.trim();
      errors['api-id'] = checkApiId(apiId);
      if (apiId !== '') params.api_id = apiId;
    }

    const account = resolveAccount(this.stored ? this.stored.user : '',
        this.user.value, this.passwd.value);
    errors['user'] = account.errors.user;
    errors['passwd'] = account.errors.passwd;
    if (account.send) {
      params.user = account.user;
      params.passwd = account.passwd;
    }

    const phone1 = this.phone(1);
    const phone2 = this.phone(2);
    const e1 = checkPhone(phone1, true);
    const e2 = checkPhone(phone2, false);
    errors['phone1-code'] = e1.code;
    errors['phone1-num'] = e1.num;
    errors['phone2-code'] = e2.code;
    errors['phone2-num'] = e2.num;
    params.phone_info = isEmptyPhone(phone2) ? [phone1] : [phone1, phone2];

    return {errors, params};
  }

  async onSave() {
    setStatus(this.status, '', '');
    if (!this.enable.checked) {
      await this.run(this.save, 'Saving…', async () => {
        await call(CONF, 'set', {enable_sms: false});
        this.dirty = false;
        await this.refresh();
        setStatus(this.status, 'ok', 'Notification by SMS is off. The other settings are kept.');
      });
      return;
    }

    const {errors, params} = this.collect();
    errors['interval'] = checkInterval(this.interval.value);
    if (!applyFieldErrors(errors)) {
      setStatus(this.status, 'error', 'Some fields need attention.');
      return;
    }
    const request = {
      enable_sms: true,
      provider_name: params.provider,
      msg_interval: Number(this.interval.value.trim()),
      phone_info: params.phone_info,
    };
    for (const key of ['api_id', 'user', 'passwd']) {
      if (key in params) request[key] = params[key];
    }
    await this.run(this.save, 'Saving…', async () => {
      await call(CONF, 'set', request);
      this.dirty = false;
      await this.refresh();
      setStatus(this.status, 'ok', 'Settings saved. Notification by SMS is on.');
    });
  }

  async onSendTest() {
    setStatus(this.status, '', '');
    const {errors, params} = this.collect();
    if (!applyFieldErrors(errors)) {
      setStatus(this.status, 'error', 'Some fields need attention.');
      return;
    }
    const request = {provider_id: params.provider, phone_info: params.phone_info};
    for (const key of ['api_id', 'user', 'passwd']) {
      if (key in params) request[key] = params[key];
    }
    await this.run(this.test, 'Sending…', async () => {
      await call(SMS, 'send_test', request);
      const to = params.phone_info.map((p) => p.prefix + p.code + p.num).join(' and ');
      setStatus(this.status, 'ok',
          `The test SMS to ${to} was handed over for sending through ` +
          `${params.provider}. Whether it arrives depends on the gateway; ` +
          'check the phone.');
    }, (e) => {
      if (e.code === 4632) {
        return 'The test SMS could not be handed over: the gateway could not be ' +
            'read, or notification is off in the saved settings.';
      }
      return '';
    });
  }

  // Runs a request with the busy state; on failure the form keeps what was
  // typed and the status line says why.
  async run(button, busyLabel, task, explain = () => '') {
    const others = [this.save, this.test].filter((b) => b !== button);
    try {
      await withBusy(button, busyLabel, task, others);
    } catch (e) {
      if (!(e instanceof ApiError)) throw e;
      const text = explain(e) || errorSentence(e.code);
      setStatus(this.status, 'error', e.code === UNAUTHORIZED ?
          `${text} Your changes are still in the form.` : text);
    }
    this.updateState();
  }
}

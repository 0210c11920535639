// The management page in headless Chromium against the real orva-webapi,
// its SMS module and a stand-in gateway of the test's own.

import assert from 'node:assert/strict';
import {after, before, describe, test} from 'node:test';

import {api, gatewayDefinition, launchBrowser, openPage, screenshot, startGateway,
  startHost} from './harness.mjs';

const PROVIDER = 'ORVA.Core.Notification.SMS.Provider';
const CONF = 'ORVA.Core.Notification.SMS.Conf';
const TEST_TIMEOUT = {timeout: 90000};

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
});

// One host, one gateway and one page per test, all stopped at its end.
async function withSystem(fn, pageOptions) {
  const host = await startHost();
  const gateway = await startGateway();
  let page;
  try {
    page = await openPage(browser, pageOptions);
    await fn({host, gateway, page});
    assert.deepEqual(page.errors.map(String), [], 'uncaught errors in the page');
  } finally {
    await page?.context().close();
    await gateway.stop();
    await host.stop();
  }
}

async function openApp(page, host) {
  await page.goto(host.url);
  await page.locator('#gateway-rows tr').first().waitFor();
  await page.waitForFunction(() => document.querySelector('#interval').value !== '');
}

async function addGateway(page, {name, url, template, sep = ','}) {
  await page.getByRole('button', {name: 'Add gateway'}).first().click();
  const dialog = page.locator('#gateway-dialog');
  await dialog.getByLabel('Name').fill(name);
  await dialog.getByLabel('Sample request URL').fill(url);
  await dialog.getByLabel('URL template').fill(template);
  await dialog.getByLabel('Separator').fill(sep);
  await dialog.locator('#gw-save').click();
}

const row = (page, name) => page.locator(`#gateway-rows tr[data-gateway="${name}"]`);

describe('management page', () => {
  test('first screen: settings form and gateway list, token taken from the address', TEST_TIMEOUT,
      () => withSystem(async ({host, page}) => {
        await openApp(page, host);
        assert.equal(new URL(page.url()).hash, '', 'token left in the address bar');
        assert.equal(await page.evaluate(() => sessionStorage.getItem('orva-webapi-token')), host.token);

        await assert.doesNotReject(page.getByRole('heading', {name: 'Notification settings'}).waitFor());
        const builtIn = row(page, 'clickatell');
        await builtIn.getByText('built-in').waitFor();
        assert.equal(await builtIn.getByRole('button').count(), 0, 'built-in gateway is editable');
        assert.equal(await page.locator('#enable-sms').isChecked(), false);
        assert.equal(await page.locator('#send-test').isDisabled(), true,
            'test offered while notification is off');
        assert.match(await page.locator('#send-test-hint').textContent(), /turned on and saved/);
        assert.equal(await page.locator('#token-panel').isHidden(), true);
        const unlabelled = await page.evaluate(() => [...document.querySelectorAll('input, select, textarea')]
            .filter((el) => el.labels.length === 0 && !el.getAttribute('aria-label'))
            .map((el) => el.id || el.outerHTML));
        assert.deepEqual(unlabelled, [], 'fields without a label');
      }));

  test('add a gateway, enable SMS with two phones, send a test, rename and delete', TEST_TIMEOUT,
      () => withSystem(async ({host, gateway, page}) => {
        await openApp(page, host);
        const def = gatewayDefinition(gateway.port);
        await addGateway(page, {name: 'localgw', ...def});
        await row(page, 'localgw').waitFor();
        await screenshot(page, 'gateways-desktop-light');
        assert.match(await row(page, 'localgw').textContent(), /1234567/);

        // Settings: the keyboard turns the switch on.
        await page.locator('#enable-sms').focus();
        await page.keyboard.press('Space');
        assert.equal(await page.locator('#enable-sms').isChecked(), true);
        await page.getByLabel('Gateway', {exact: true}).selectOption('localgw');
        assert.equal(await page.locator('#api-id-field').isVisible(), true,
            'API id hidden for a template with api_id=');
        assert.equal(await page.getByLabel('API id').inputValue(), '1234567');
        await page.getByLabel('API id').fill('7654321');
        await page.getByLabel('Account user name').fill('alice');
        await page.getByLabel('Account password').fill('s3cret&pw');
        await page.getByLabel('Interval between messages (seconds)').fill('30');
        await page.locator('#phone1-prefix').selectOption('+');
        await page.locator('#phone1-code').fill('33');
        await page.locator('#phone1-num').fill('612345678');
        await page.locator('#phone2-code').fill('44');
        await page.locator('#phone2-num').fill('7700900123');
        await page.getByRole('button', {name: 'Save'}).click();
        await page.locator('#settings-status.ok').waitFor();

        const conf = await api(host, CONF, 'get');
        assert.equal(conf.success, true);
        assert.deepEqual(conf.data, {
          enable_sms: true, provider_name: 'localgw', api_id: '7654321', user: 'alice',
          msg_interval: 30,
          phone_info: [{prefix: '+', code: '33', num: '612345678'},
            {prefix: '', code: '44', num: '7700900123'}],
        });

        // A reload shows what is stored, never the password.
        await openApp(page, host);
        assert.equal(await page.locator('#gateway').inputValue(), 'localgw');
        assert.equal(await page.locator('#user').inputValue(), 'alice');
        assert.equal(await page.locator('#passwd').inputValue(), '');
        assert.equal(await page.locator('#phone2-num').inputValue(), '7700900123');
        await screenshot(page, 'settings-desktop-light');

        // The test uses the unsaved numbers in the form and the stored account.
        await page.locator('#phone2-code').fill('');
        await page.locator('#phone2-num').fill('');
        await page.getByRole('button', {name: 'Send test SMS'}).click();
        await page.locator('#settings-status.ok').waitFor();
        assert.match(await page.locator('#settings-status').textContent(), /handed over for sending/);
        const [sms] = await gateway.received(1);
        assert.equal(sms.path, '/send');
        assert.equal(sms.query.user, 'alice');
        assert.equal(sms.query.password, 's3cret&pw');
        assert.equal(sms.query.api_id, '7654321');
        assert.match(sms.query.to, /^\+33612345678$/);
        assert.ok(sms.query.text.length > 0, 'empty message text');

        // Rename: the settings follow the gateway.
        await row(page, 'localgw').getByRole('button', {name: 'Edit gateway localgw'}).click();
        const dialog = page.locator('#gateway-dialog');
        await dialog.waitFor();
        assert.equal(await dialog.getByLabel('Sample request URL').inputValue(),
            (await api(host, PROVIDER, 'get', {provider_id: 'localgw'})).data.url);
        await dialog.getByLabel('Name').fill('renamedgw');
        await dialog.getByLabel('Separator').fill(',');
        await dialog.locator('#gw-save').click();
        await row(page, 'renamedgw').waitFor();
        assert.equal(await row(page, 'localgw').count(), 0);
        await page.waitForFunction(() => document.querySelector('#gateway').value === 'renamedgw');
        assert.equal(await page.locator('#enable-sms').isChecked(), true);

        // Delete asks first and says where the settings go.
        await row(page, 'renamedgw').getByRole('button', {name: 'Delete gateway renamedgw'}).click();
        const confirm = page.locator('#delete-dialog');
        assert.match(await confirm.textContent(), /fall back to the built-in gateway clickatell/);
        await page.keyboard.press('Escape');
        await confirm.waitFor({state: 'hidden'});
        assert.equal(await row(page, 'renamedgw').count(), 1, 'deleted without confirmation');
        await row(page, 'renamedgw').getByRole('button', {name: 'Delete gateway renamedgw'}).click();
        await confirm.getByRole('button', {name: 'Delete', exact: true}).click();
        await row(page, 'renamedgw').waitFor({state: 'detached'});
        await page.waitForFunction(() => document.querySelector('#gateway').value === 'clickatell');
        assert.equal(await page.locator('#enable-sms').isChecked(), false);
        assert.equal(await page.locator('#send-test').isDisabled(), true);
      }));

  test('field errors are shown next to the field and nothing is sent', TEST_TIMEOUT,
      () => withSystem(async ({host, gateway, page}) => {
        await openApp(page, host);
        const def = gatewayDefinition(gateway.port);
        const cases = [
          {what: 'a missing placeholder', template: def.template.replace('@@TEXT@@', 'hi'),
            field: '#gw-template-error', message: /lacks @@TEXT@@/},
          {what: 'different parameter counts', template: `${def.template}&x=1`,
            field: '#gw-template-error', message: /6 parameters.*URL has 5/},
          {what: 'no query', template: 'http://127.0.0.1/send',
            field: '#gw-template-error', message: /must look like/},
          {what: 'a reserved name', name: 'orvasms', field: '#gw-name-error', message: /reserved/},
          {what: 'a taken name', name: 'clickatell', field: '#gw-name-error', message: /already has/},
          {what: 'a two-byte separator', sep: 'é', field: '#gw-sep-error', message: /one single-byte/},
        ];
        for (const c of cases) {
          await addGateway(page, {name: c.name || 'badgw', url: def.url,
            template: c.template || def.template, sep: c.sep || ','});
          const error = page.locator(c.field);
          await error.waitFor();
          assert.match(await error.textContent(), c.message, c.what);
          assert.equal(await page.locator('#gateway-dialog').isVisible(), true, c.what);
          if (c === cases[0]) await screenshot(page, 'gateway-field-error', {fullPage: false});
          await page.locator('#gw-cancel').click();
        }
        const list = await api(host, PROVIDER, 'list');
        assert.deepEqual(list.data.provider_info.map((g) => g.provider_id), ['clickatell']);

        // Settings: wrong phone and a new user name without password.
        await page.locator('#enable-sms').check();
        await page.locator('#user').fill('bob');
        await page.locator('#phone1-code').fill('3a');
        await page.locator('#phone1-num').fill('');
        await page.locator('#interval').fill('10001');
        await page.getByRole('button', {name: 'Save'}).click();
        assert.match(await page.locator('#passwd-error').textContent(), /password/);
        assert.match(await page.locator('#phone1-code-error').textContent(), /digits only/);
        assert.match(await page.locator('#phone1-num-error').textContent(), /Enter the number/);
        assert.match(await page.locator('#interval-error').textContent(), /at most 10000/);
        assert.equal(await page.locator('#user').inputValue(), 'bob', 'form lost input');
        assert.equal((await api(host, CONF, 'get')).data.enable_sms, false);
      }));

  test('an error code from the appliance is said in words, and the form is kept', TEST_TIMEOUT,
      () => withSystem(async ({host, gateway, page}) => {
        const def = gatewayDefinition(gateway.port);
        const created = await api(host, PROVIDER, 'create',
            {provider_name: 'othergw', sep_char: ',', ...def});
        assert.equal(created.success, true, JSON.stringify(created));
        const markup = '<img src=x onerror=alert(1)>';
        await api(host, PROVIDER, 'create', {provider_name: markup, sep_char: ',', ...def});
        await openApp(page, host);
        assert.equal(await row(page, markup).locator('.gw-name').textContent(), markup);
        assert.equal(await page.locator('main img, #gateway option img').count(), 0, 'name taken as markup');

        // Another administrator deletes the gateway meanwhile.
        assert.equal((await api(host, PROVIDER, 'delete', {provider_id: 'othergw'})).success, true);
        await row(page, 'othergw').getByRole('button', {name: 'Delete gateway othergw'}).click();
        await page.locator('#delete-confirm').click();
        await page.locator('#delete-status.error').waitFor();
        assert.match(await page.locator('#delete-status').textContent(), /no such gateway/i);
        await page.locator('#delete-cancel').click();
        await row(page, 'othergw').waitFor({state: 'detached'});

        // The settings lock is held elsewhere: the save answers 4635 after a
        // while. The button shows it is busy meanwhile, and the form keeps
        // what was typed.
        let release;
        const held = new Promise((resolve) => {
          release = resolve;
        });
        await page.route('**/webapi/entry.cgi', async (route) => {
          if (JSON.parse(route.request().postData()).method !== 'set') return route.continue();
          await held;
          return route.fulfill({json: {success: false, error: {code: 4635}}});
        });
        await page.locator('#enable-sms').check();
        await page.locator('#user').fill('carol');
        await page.locator('#passwd').fill('pw');
        await page.locator('#phone1-code').fill('1');
        await page.locator('#phone1-num').fill('5550100');
        const save = page.locator('#save-settings');
        await save.click();
        await page.locator('#save-settings[aria-busy="true"]').waitFor();
        assert.equal(await save.isDisabled(), true);
        assert.equal(await page.locator('#send-test').isDisabled(), true);
        release();
        await page.locator('#settings-status.error').waitFor();
        assert.match(await page.locator('#settings-status').textContent(), /busy right now\. Try again/);
        assert.equal(await save.getAttribute('aria-busy'), null);
        for (const [field, value] of [['#user', 'carol'], ['#passwd', 'pw'], ['#phone1-num', '5550100']]) {
          assert.equal(await page.locator(field).inputValue(), value, `${field} lost`);
        }
        assert.equal(await page.locator('#enable-sms').isChecked(), true);
      }));

  test('a wrong token is asked for again', TEST_TIMEOUT,
      () => withSystem(async ({host, page}) => {
        const panel = page.locator('#token-panel');
        await page.goto(host.origin);
        await panel.waitFor();
        assert.equal(await page.locator('#token-input-error').textContent(), '');

        await page.goto(`${host.origin}/#token=not-the-token`);
        await page.locator('#token-input-error:not(:empty)').waitFor();
        assert.match(await page.locator('#token-input-error').textContent(), /did not accept/);
        assert.equal(await page.locator('#gateway-rows tr').count(), 0);
        assert.equal(await page.evaluate(() => document.activeElement.id), 'token-input');

        await page.keyboard.type(host.token);
        await page.keyboard.press('Enter');
        await panel.waitFor({state: 'hidden'});
        await row(page, 'clickatell').waitFor();
        assert.equal(await page.evaluate(() => sessionStorage.getItem('orva-webapi-token')), host.token);
      }));

  test('narrow and dark screens', TEST_TIMEOUT,
      () => withSystem(async ({host, gateway, page}) => {
        const def = gatewayDefinition(gateway.port);
        await api(host, PROVIDER, 'create', {provider_name: 'localgw', sep_char: ',', ...def});
        for (const scheme of ['light', 'dark']) {
          for (const [label, width] of [['360', 360], ['desktop', 1280]]) {
            await page.setViewportSize({width, height: 800});
            await page.emulateMedia({colorScheme: scheme});
            await openApp(page, host);
            const overflow = await page.evaluate(
                () => document.documentElement.scrollWidth - document.documentElement.clientWidth);
            assert.ok(overflow <= 0, `${label} ${scheme}: page scrolls sideways by ${overflow}px`);
            if (label === 'desktop' && scheme === 'light') continue;
            await screenshot(page, `page-${label}-${scheme}`);
          }
        }
        await page.setViewportSize({width: 360, height: 800});
        await page.locator('#add-gateway').click();
        await screenshot(page, 'gateway-dialog-360-dark', {fullPage: false});
      }, {viewport: {width: 360, height: 800}}));
});

// Start-up: takes the token, then loads the gateway list and the settings.
// When the token is missing or refused, the token panel asks for it and the
// page loads again once one is given.

import {adoptTokenFromUrl, ApiError, call, clearToken, CONF, getToken, onUnauthorized,
  setToken} from './api.js';
import {$, setFieldError, setStatus} from './form.js';
import {Gateways} from './gateways.js';
import {errorSentence} from './messages.js';
import {SettingsForm} from './settings.js';

const settings = new SettingsForm(refresh);
const gateways = new Gateways(loadAll);
const tokenPanel = $('token-panel');
const tokenInput = $('token-input');

function askForToken() {
  const hadToken = getToken() !== '';
  clearToken();
  const first = tokenPanel.hidden;
  tokenPanel.hidden = false;
  if (hadToken) {
    setFieldError(tokenInput, 'The appliance did not accept this token. Enter it again.');
  }
  if (first) tokenInput.focus();
}

// Reads the gateways, then the settings, which name one of them.
async function refresh() {
  const list = await gateways.load();
  settings.update(list, await call(CONF, 'get'));
}

async function loadAll() {
  try {
    await refresh();
  } catch (e) {
    if (!(e instanceof ApiError)) throw e;
    if (e.code !== 401) setStatus($('gateways-status'), 'error', errorSentence(e.code));
  }
}

onUnauthorized(askForToken);

$('token-form').addEventListener('submit', async (e) => {
  e.preventDefault();
  const token = tokenInput.value.trim();
  if (token === '') {
    setFieldError(tokenInput, 'Enter the token.');
    tokenInput.focus();
    return;
  }
  setFieldError(tokenInput, '');
  setToken(token);
  tokenInput.value = '';
  tokenPanel.hidden = true;
  await loadAll();
});

// An address with a new #token pasted into an open page.
window.addEventListener('hashchange', () => {
  if (!adoptTokenFromUrl()) return;
  setFieldError(tokenInput, '');
  tokenPanel.hidden = true;
  loadAll();
});

adoptTokenFromUrl();
loadAll();

// The one way the page talks to the appliance: a JSON POST to the WebAPI
// entry with the bearer token. Failures come back as ApiError with the
// module's or the host's code.

const ENTRY = '/webapi/entry.cgi';
const TOKEN_KEY = 'orva-webapi-token';

// Codes that are not the module's: the page's own for a network failure,
// and the HTTP statuses the host answers with.
export const NETWORK_ERROR = -1;
export const UNAUTHORIZED = 401;

export class ApiError extends Error {
  constructor(code) {
    super(`WebAPI error ${code}`);
    this.code = code;
  }
}

// Takes a token from the address fragment (#token=...) into session
// storage and removes it from the address bar, so that it stays out of the
// history and of anything copied from there.
// Returns true when a token was taken.
export function adoptTokenFromUrl(location = window.location, history = window.history) {
  const fragment = new URLSearchParams(location.hash.replace(/^#/, ''));
  const token = fragment.get('token');
  if (token === null) return false;
  if (token !== '') setToken(token);
  history.replaceState(null, '', location.pathname + location.search);
  return token !== '';
}

export function getToken() {
  return sessionStorage.getItem(TOKEN_KEY) || '';
}

export function setToken(token) {
  sessionStorage.setItem(TOKEN_KEY, token);
}

export function clearToken() {
  sessionStorage.removeItem(TOKEN_KEY);
}

let unauthorizedHandler = () => {};

// Called whenever the host refuses the token (or there is none yet).
export function onUnauthorized(handler) {
  unauthorizedHandler = handler;
}

// Calls one method of version 1. Resolves with the answer's data (null for
// methods without payload); rejects with ApiError.
export async function call(api, method, params = {}) {
  const token = getToken();
  if (token === '') {
    unauthorizedHandler();
    throw new ApiError(UNAUTHORIZED);
  }
  let response;
  try {
    response = await fetch(ENTRY, {
      method: 'POST',
      headers: {
        'Content-Type': 'application/json',
        'Authorization': `Bearer ${token}`,
      },
      body: JSON.stringify({api, version: 1, method, params}),
      cache: 'no-store',
      credentials: 'omit',
    });
  } catch {
    throw new ApiError(NETWORK_ERROR);
  }
  if (response.status === UNAUTHORIZED) {
    unauthorizedHandler();
    throw new ApiError(UNAUTHORIZED);
  }
  let body = null;
  try {
    body = await response.json();
  } catch {
    // A body that is not JSON is reported by its HTTP status below.
  }
  if (body && body.success === true && response.ok) {
    return body.data === undefined ? null : body.data;
  }
  const code = body && body.error && Number.isInteger(body.error.code) ?
      body.error.code : response.status;
  throw new ApiError(code);
}

export const SMS = 'ORVA.Core.Notification.SMS';
export const CONF = 'ORVA.Core.Notification.SMS.Conf';
export const PROVIDER = 'ORVA.Core.Notification.SMS.Provider';

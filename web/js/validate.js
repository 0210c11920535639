// Field checks done in the page before a request is sent. They follow the
// appliance's own rules so that a person sees the reason next to the field
// instead of a bare "invalid input" from the server. Each check returns an
// empty string when the value passes, else a sentence for the field.
// Lengths are counted in bytes of UTF-8, as the appliance counts them.

export const RESERVED_SECTION = 'orvasms';
export const BUILT_IN_GATEWAY = 'clickatell';
export const PLACEHOLDERS = ['@@USER@@', '@@PASS@@', '@@PHONE@@', '@@TEXT@@'];
export const MIN_PARAMS = 4;
export const MAX_PARAMS = 10;

// The appliance's gateway URL pattern, matched against the whole value.
const URL_PATTERN =
  /^(?:(http|https):\/\/([A-Za-z0-9.-]+)(:\d+)?[^?]*(\?(\w*)=([^&]*)(&.*)?))$/;
const DIGITS = /^[0-9]+$/;

const encoder = new TextEncoder();

export function byteLength(text) {
  return encoder.encode(text).length;
}

// Number of "=" in the text, the appliance's count of URL parameters. An
// "=" in the very first position is not counted.
export function countParams(text) {
  let count = 0;
  for (let i = 1; i < text.length; i++) {
    if (text[i] === '=') count++;
  }
  return count;
}

export function hasApiIdParam(template) {
  return /[?&]api_id=/.test(template || '');
}

export function checkGatewayName(name, takenNames = []) {
  const n = byteLength(name);
  if (n === 0) return 'Enter a name.';
  if (n > 32) return `The name is ${n} bytes long; at most 32 are allowed.`;
  if (name === RESERVED_SECTION) return `The name "${RESERVED_SECTION}" is reserved.`;
  if (takenNames.includes(name)) return 'Another gateway already has this name.';
  return '';
}

function checkUrlShape(value, what) {
  const n = byteLength(value);
  if (n === 0) return `Enter the ${what}.`;
  if (n > 500) return `The ${what} is ${n} bytes long; at most 500 are allowed.`;
  if (!URL_PATTERN.test(value)) {
    return `The ${what} must look like http(s)://host[:port]/path?name=value&…` +
        ' with no spaces before the "?".';
  }
  return '';
}

// Checks the sample URL and the template together, in the appliance's
// order. Returns {url, template}, each '' or a message.
export function checkGatewayApi(url, template) {
  const errors = {url: checkUrlShape(url, 'URL'), template: ''};
  errors.template = checkUrlShape(template, 'template');
  if (errors.url || errors.template) return errors;

  const urlCount = countParams(url);
  const tplCount = countParams(template);
  if (urlCount !== tplCount) {
    errors.template = `The template has ${tplCount} parameters ("=" signs) ` +
        `but the URL has ${urlCount}; they must have the same number.`;
    return errors;
  }
  if (urlCount < MIN_PARAMS || urlCount > MAX_PARAMS) {
    const msg = `${urlCount} parameters ("=" signs); ` +
        `${MIN_PARAMS} to ${MAX_PARAMS} are needed.`;
    errors.url = `The URL has ${msg}`;
    errors.template = `The template has ${msg}`;
    return errors;
  }
  const missing = PLACEHOLDERS.filter((p) => !template.includes(p));
  if (missing.length > 0) {
    errors.template = `The template lacks ${missing.join(', ')}.`;
  }
  return errors;
}

export function checkSepChar(value) {
  if (value.length === 0) return 'Enter the separator, such as a comma.';
  if (byteLength(value) !== 1) return 'The separator must be one single-byte character, such as a comma.';
  return '';
}

export function checkApiId(value) {
  const n = byteLength(value);
  if (n > 64) return `The API id is ${n} bytes long; at most 64 are allowed.`;
  return '';
}

export function checkInterval(text) {
  const value = text.trim();
  if (!DIGITS.test(value)) return 'Enter a whole number of seconds from 0 to 10000.';
  if (Number(value) > 10000) return 'The interval can be at most 10000 seconds.';
  return '';
}

// Decides which account a request carries, from the stored user name and
// the two fields. The stored account is kept (neither "user" nor "passwd"
// sent) when the user name is unchanged and no password was typed.
// Returns {send, user, passwd, errors: {user, passwd}}.
export function resolveAccount(storedUser, user, passwd) {
  const errors = {user: '', passwd: ''};
  const changed = user !== storedUser;
  if (!changed && passwd === '') return {send: false, errors};

  const userBytes = byteLength(user);
  if (userBytes === 0) {
    errors.user = changed ? 'Enter a user name; the account cannot be left without one.'
                          : 'Enter the user name that goes with the password.';
  } else if (userBytes > 32) {
    errors.user = `The user name is ${userBytes} bytes long; at most 32 are allowed.`;
  }
  const passBytes = byteLength(passwd);
  if (passBytes === 0) {
    errors.passwd = 'Enter the password of this account.';
  } else if (passBytes > 128) {
    errors.passwd = `The password is ${passBytes} bytes long; at most 128 are allowed.`;
  }
  return {send: true, user, passwd, errors};
}

// Checks one phone {prefix, code, num}. The primary phone needs both parts;
// the secondary may be empty as a whole. Returns {code, num}.
export function checkPhone(phone, primary) {
  const errors = {code: '', num: ''};
  const {code, num} = phone;
  if (!primary && code === '' && num === '') return errors;

  if (code === '') {
    errors.code = 'Enter the country code.';
  } else if (!DIGITS.test(code)) {
    errors.code = 'Use digits only.';
  } else if (code.length > 8) {
    errors.code = 'At most 8 digits.';
  }
  if (num === '') {
    errors.num = 'Enter the number.';
  } else if (!DIGITS.test(num)) {
    errors.num = 'Use digits only, without spaces.';
  } else if (num.length > 30) {
    errors.num = 'At most 30 digits.';
  }
  return errors;
}

export function isEmptyPhone(phone) {
  return phone.code === '' && phone.num === '';
}

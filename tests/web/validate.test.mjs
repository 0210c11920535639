// The page's field checks, which must agree with the appliance's rules.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import {describe, test} from 'node:test';

// web/ is not a node package; the module has no imports, so it loads as a
// data URL.
const source = fs.readFileSync(new URL('../../web/js/validate.js', import.meta.url), 'utf8');
const v = await import(`data:text/javascript;base64,${Buffer.from(source).toString('base64')}`);

const TPL = 'https://gw.example.com/send?u=@@USER@@&p=@@PASS@@&to=@@PHONE@@&t=@@TEXT@@';
const URL4 = 'https://gw.example.com/send?u=me&p=pw&to=1&t=hi';

describe('gateway URL and template', () => {
  const cases = [
    // [what, url, template, url error, template error]
    ['a valid pair', URL4, TPL, '', ''],
    ['port and api_id', 'http://10.0.0.1:8080/a?api_id=1&u=a&p=b&to=1&t=x',
      'http://10.0.0.1:8080/a?api_id=1&u=@@USER@@&p=@@PASS@@&to=@@PHONE@@&t=@@TEXT@@', '', ''],
    ['ftp scheme', 'ftp://gw/send?a=1&b=2&c=3&d=4', TPL, /must look like/, ''],
    ['no query', 'https://gw.example.com/send', TPL, /must look like/, ''],
    ['upper-case scheme', URL4, TPL.replace('https', 'HTTPS'), '', /must look like/],
    ['no host', 'https:///s?a=1&b=2&c=3&d=4', TPL, /must look like/, ''],
    ['empty url', '', TPL, /Enter the URL/, ''],
    ['501 bytes', `${URL4}&x=${'a'.repeat(501 - URL4.length - 3)}`, TPL, /501 bytes/, ''],
    ['counts differ', URL4, `${TPL}&x=1`, '', /template has 5 .* URL has 4/],
    ['3 parameters each', 'https://g/s?a=1&b=2&c=3', 'https://g/s?a=@@USER@@@@PASS@@&b=@@PHONE@@&c=@@TEXT@@',
      /has 3 parameters/, /has 3 parameters/],
    ['11 parameters each', `https://g/s?${'a=1&'.repeat(10)}b=2`,
      `https://g/s?${'a=1&'.repeat(6)}u=@@USER@@&p=@@PASS@@&n=@@PHONE@@&t=@@TEXT@@&z=1`,
      /has 11 parameters/, /has 11 parameters/],
    ['lacks TEXT', URL4, TPL.replace('@@TEXT@@', 'x'), '', /lacks @@TEXT@@\.$/],
    ['lacks USER and PASS', URL4, TPL.replace('@@USER@@', 'x').replace('@@PASS@@', 'y'), '',
      /lacks @@USER@@, @@PASS@@/],
  ];
  for (const [what, url, template, urlError, tplError] of cases) {
    test(what, () => {
      const errors = v.checkGatewayApi(url, template);
      for (const [got, want, field] of [[errors.url, urlError, 'url'], [errors.template, tplError, 'template']]) {
        if (want === '') assert.equal(got, '', `${field} of ${what}`);
        else assert.match(got, want, `${field} of ${what}`);
      }
    });
  }

  test('every "=" counts but one in the first position', () => {
    for (const [text, count] of [['', 0], ['=', 0], ['==', 1], ['a=b', 1], ['h://x/p=q?a=b=c&d=', 4]]) {
      assert.equal(v.countParams(text), count, text);
    }
  });

  test('api_id parameter only after "?" or "&"', () => {
    for (const [tpl, has] of [['h://x/?api_id=1', true], ['h://x/?a=1&api_id=', true],
      ['h://x/?myapi_id=1', false], ['api_id=1', false], [undefined, false]]) {
      assert.equal(v.hasApiIdParam(tpl), has, tpl);
    }
  });
});

describe('scalar fields', () => {
  test('gateway name', () => {
    const cases = [['gw', ''], ['', /Enter/], ['x'.repeat(32), ''], ['x'.repeat(33), /33 bytes/],
      ['é'.repeat(17), /34 bytes/], ['orvasms', /reserved/], ['OrvaSMS', ''], ['taken', /already/]];
    for (const [name, want] of cases) {
      const got = v.checkGatewayName(name, ['taken']);
      if (want === '') assert.equal(got, '', name);
      else assert.match(got, want, name);
    }
  });

  test('separator, API id and interval', () => {
    const cases = [
      [v.checkSepChar, ',', true], [v.checkSepChar, '', false], [v.checkSepChar, ',,', false],
      [v.checkSepChar, 'é', false],
      [v.checkApiId, '', true], [v.checkApiId, 'x'.repeat(64), true], [v.checkApiId, 'x'.repeat(65), false],
      [v.checkInterval, '0', true], [v.checkInterval, '10000', true], [v.checkInterval, '10001', false],
      [v.checkInterval, '-1', false], [v.checkInterval, '1.5', false], [v.checkInterval, '', false],
      [v.checkInterval, ' 60 ', true],
    ];
    for (const [check, value, ok] of cases) {
      assert.equal(check(value) === '', ok, `${check.name}(${JSON.stringify(value)})`);
    }
  });
});

describe('account', () => {
  const cases = [
    // [what, stored user, user, passwd, sends, user error, passwd error]
    ['unchanged and no password keeps the stored account', 'alice', 'alice', '', false, '', ''],
    ['no account at all', '', '', '', false, '', ''],
    ['new user needs the password', 'alice', 'bob', '', true, '', /password/],
    ['new user with password', 'alice', 'bob', 'pw', true, '', ''],
    ['same user, new password', 'alice', 'alice', 'pw', true, '', ''],
    ['emptied user name', 'alice', '', '', true, /cannot be left/, /password/],
    ['password without user', '', '', 'pw', true, /goes with/, ''],
    ['33-byte user', '', 'u'.repeat(33), 'pw', true, /33 bytes/, ''],
    ['128-byte password', '', 'u', 'p'.repeat(128), true, '', ''],
    ['129-byte password', '', 'u', 'p'.repeat(129), true, '', /129 bytes/],
  ];
  for (const [what, stored, user, passwd, sends, userError, passError] of cases) {
    test(what, () => {
      const a = v.resolveAccount(stored, user, passwd);
      assert.equal(a.send, sends);
      for (const [got, want] of [[a.errors.user, userError], [a.errors.passwd, passError]]) {
        if (want === '') assert.equal(got, '');
        else assert.match(got, want);
      }
    });
  }
});

describe('phones', () => {
  const cases = [
    // [what, phone, primary, code error, num error]
    ['valid primary', {code: '33', num: '612345678'}, true, '', ''],
    ['8 and 30 digits', {code: '1'.repeat(8), num: '1'.repeat(30)}, true, '', ''],
    ['9 and 31 digits', {code: '1'.repeat(9), num: '1'.repeat(31)}, true, /8 digits/, /30 digits/],
    ['empty primary', {code: '', num: ''}, true, /Enter/, /Enter/],
    ['letters, spaces and +', {code: '+33', num: '61 23'}, true, /digits only/, /digits only/],
    ['empty secondary', {code: '', num: ''}, false, '', ''],
    ['secondary with code only', {code: '44', num: ''}, false, '', /Enter/],
    ['secondary with number only', {code: '', num: '7700'}, false, /Enter/, ''],
  ];
  for (const [what, phone, primary, codeError, numError] of cases) {
    test(what, () => {
      const e = v.checkPhone({prefix: '', ...phone}, primary);
      for (const [got, want] of [[e.code, codeError], [e.num, numError]]) {
        if (want === '') assert.equal(got, '');
        else assert.match(got, want);
      }
    });
  }
});

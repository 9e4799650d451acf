// The test runner's events as the real-window tests print theirs: the checks' own "ok:" lines as
// they come, a line per test passed or failed, the failures again at the end with their errors.
'use strict';

function indent(text, by) {
  return String(text).split('\n').map((line) => by + line).join('\n');
}

function describeError(error) {
  if (!error) return '';
  const cause = error.cause || error;
  return cause.message || cause.stack || String(cause);
}

module.exports = async function* report(source) {
  const failures = [];
  for await (const event of source) {
    const data = event.data || {};
    const pad = '  '.repeat(data.nesting || 0);
    switch (event.type) {
      case 'test:stdout':
      case 'test:stderr':
        yield data.message.endsWith('\n') ? data.message : data.message + '\n';
        break;
      case 'test:pass':
        yield `${pad}pass: ${data.name} (${Math.round(data.details.duration_ms / 100) / 10} s)\n`;
        break;
      case 'test:fail': {
        const error = describeError(data.details && data.details.error);
        // A suite fails when one of its tests does; the test itself says why.
        const why = data.details && data.details.error && data.details.error.failureType === 'subtestsFailed' ? '' : error;
        yield `${pad}FAIL: ${data.name}\n` + (why ? indent(why, pad + '    ') + '\n' : '');
        if (why) failures.push(`${data.name}: ${why}`);
        break;
      }
      case 'test:diagnostic':
        yield data.message + '\n';
        break;
      default:
        break;
    }
  }
  if (failures.length > 0) {
    yield `\n${failures.length} failure(s):\n` + failures.map((failure) => indent(failure, '  ')).join('\n') + '\n';
  }
};

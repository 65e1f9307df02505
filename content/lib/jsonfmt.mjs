// JSON laid out for reading and for small diffs: an object or array whose members are all plain
// values stands on one line, anything that holds more is spread over lines.
export function formatJson(value, indent = '') {
  const flat = v => v === null || typeof v !== 'object' ||
    (Array.isArray(v) ? v.every(x => x === null || typeof x !== 'object')
      : Object.values(v).every(x => x === null || typeof x !== 'object' ||
        (Array.isArray(x) && x.every(y => y === null || typeof y !== 'object'))));
  const oneLine = v => {
    if (v === null || typeof v !== 'object') return JSON.stringify(v);
    if (Array.isArray(v)) return '[' + v.map(oneLine).join(', ') + ']';
    return '{' + Object.entries(v).map(([k, x]) => `${JSON.stringify(k)}: ${oneLine(x)}`).join(', ') + '}';
  };
  if (flat(value)) return oneLine(value);
  const inner = indent + '  ';
  if (Array.isArray(value)) {
    return '[\n' + value.map(v => inner + formatJson(v, inner)).join(',\n') + '\n' + indent + ']';
  }
  return '{\n' + Object.entries(value).map(([k, v]) => `${inner}${JSON.stringify(k)}: ${formatJson(v, inner)}`)
    .join(',\n') + '\n' + indent + '}';
}

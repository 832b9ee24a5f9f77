// A number and its noun, the noun plural unless the number is 1.
export function countPhrase(n, one, many) {
  return `${n} ${n === 1 ? one : many}`;
}

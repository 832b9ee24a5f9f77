// Running an operation over many items with a bound on how many run at once.

// Runs `operation` on every item, at most `limit` at a time, taking items in list order; answers
// when every item's operation has finished.
export async function runPool(items, limit, operation) {
  let next = 0;
  async function worker() {
    while (next < items.length) {
      const item = items[next++];
      await operation(item);
    }
  }
  const workers = Array.from({ length: Math.min(limit, items.length) }, worker);
  await Promise.all(workers);
}

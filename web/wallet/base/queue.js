// Runs operations one after another. Each caller gets its own operation's outcome; a failed
// operation never stops the ones queued behind it.

export function create_op_queue() {
  let tail = Promise.resolve();
  return function enqueue(operation) {
    const outcome = tail.then(() => operation());
    tail = outcome.catch(() => {});
    return outcome;
  };
}

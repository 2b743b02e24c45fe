// One companion read and its state: loading, ready with the data, or failed with the error.
import { useCallback, useEffect, useState } from 'react';

export type Remote<T> = { status: 'loading' } | { status: 'ready'; data: T } | { status: 'failed'; error: unknown };

/** Loads `load(key)` again whenever the key changes or `reload` is called. */
export function useRemote<K, T>(load: (key: K) => Promise<T>, key: K) {
  const [remote, setRemote] = useState<Remote<T>>({ status: 'loading' });
  const [round, setRound] = useState(0);

  useEffect(() => {
    // An answer to an older key or an unmounted section must not overwrite the current state.
    let current = true;
    setRemote({ status: 'loading' });
    load(key).then(
      (data) => current && setRemote({ status: 'ready', data }),
      (error: unknown) => current && setRemote({ status: 'failed', error }),
    );
    return () => {
      current = false;
    };
  }, [load, key, round]);

  const reload = useCallback(() => setRound((n) => n + 1), []);
  /** The data an answer to a change brought back, without reading again. */
  const replace = useCallback((data: T) => setRemote({ status: 'ready', data }), []);
  return { remote, reload, replace };
}

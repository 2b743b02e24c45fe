// The workspace's code editor; all CodeMirror work lives in editor_setup.ts.
import { useEffect, useLayoutEffect, useRef } from 'react';
import { useI18n } from '../../shell/i18n/I18nProvider';
import type { EditorProps } from './editor_api';
import { phrasesFor } from './editor_phrases';
import { createEditor, type EditorController } from './editor_setup';
import './editor.css';

export default function Editor(props: EditorProps) {
  const hostRef = useRef<HTMLDivElement>(null);
  const propsRef = useRef(props);
  const controllerRef = useRef<EditorController | null>(null);

  useLayoutEffect(() => {
    propsRef.current = props;
  });

  useEffect(() => {
    const controller = createEditor(hostRef.current!, {
      vimEnabled: propsRef.current.vimEnabled,
      events: () => propsRef.current,
    });
    controllerRef.current = controller;
    propsRef.current.onReady?.(controller.handle);
    return () => {
      controllerRef.current = null;
      propsRef.current.onReady?.(null);
      controller.destroy();
    };
  }, []);

  useEffect(() => {
    controllerRef.current?.setVim(props.vimEnabled);
  }, [props.vimEnabled]);

  const { language } = useI18n();
  useEffect(() => {
    controllerRef.current?.setPhrases(phrasesFor(language));
  }, [language]);

  return <div className="kelt-editor" ref={hostRef} />;
}

import { LaterDialog } from '../../workspace/screen/LaterDialog';
import type { DialogProps } from '../../workspace/screen/mode_page_types';

export default function SkillsStore({ onClose }: DialogProps) {
  return <LaterDialog title="AI Skills Store" onClose={onClose} />;
}

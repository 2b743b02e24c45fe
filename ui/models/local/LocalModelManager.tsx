import { Placeholder } from '../../workspace/screen/Placeholder';
import type { ModePageProps } from '../../workspace/screen/mode_page_types';

export default function Page(_props: ModePageProps) {
  return <Placeholder name="Proveedores de IA" />;
}

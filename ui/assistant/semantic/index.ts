export { createSemanticIndex, statusPart, type SemanticIndexService, type IndexTrigger } from './semantic_index';
export { contentHash } from './content_hash';
export { chunkFile } from './chunking';
export { embeddingModel } from './embedding';
export { bridgeIndexHost } from './bridge_host';
